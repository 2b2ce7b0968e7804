// A problem found in a machine's files or the host's options: the file (empty when none), the line
// (0 when it concerns the whole file) and what is wrong, shown as "FILE:LINE: PROBLEM"; and the
// one result type of the host side's steps, their value or that problem.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace korvel::pc {

struct Diagnostic {
    std::string file;
    unsigned line = 0;
    std::string problem;
    int error = 0;  // the host's errno where a host call failed, else 0

    std::string text() const {
        if (file.empty()) return problem;
        return line == 0 ? file + ": " + problem : file + ":" + std::to_string(line) + ": " + problem;
    }
};

// What a step that reads or writes the host's files, options or terminal gives back: its value, or
// the Diagnostic that stopped it. (A fault of an image file in the middle of a run, behind the
// BIOS interface, is a DiskImageError thrown to the top instead.)
template <typename T>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : state_(std::move(value)) {}
    Outcome(Diagnostic problem) : state_(std::move(problem)) {}

    explicit operator bool() const { return std::holds_alternative<T>(state_); }
    T& operator*() & { return std::get<T>(state_); }
    const T& operator*() const& { return std::get<T>(state_); }
    T&& operator*() && { return std::get<T>(std::move(state_)); }
    T* operator->() { return &std::get<T>(state_); }
    const T* operator->() const { return &std::get<T>(state_); }
    const Diagnostic& problem() const { return std::get<Diagnostic>(state_); }
    // The value, or `otherwise` when the step failed.
    T value_or(T otherwise) && { return *this ? std::get<T>(std::move(state_)) : std::move(otherwise); }

private:
    std::variant<T, Diagnostic> state_;
};

// The value of a step that gives nothing back but its success.
struct Done {};

}  // namespace korvel::pc
