// The one result type of a step that can fail for a reason worth telling: its value, or the
// Diagnostic that stopped it ("FILE:LINE: PROBLEM"); and KORVEL_TRY, which hands a failed step's
// Diagnostic straight back to the caller.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace korvel {

// What went wrong: the file (empty when none), the line (0 when it concerns the whole file), the
// problem, and the host's errno where a host call failed.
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

// A step's value, or the Diagnostic that stopped it. (A fault of an image file in the middle of a
// run, behind the BIOS interface, is a DiskImageError thrown to the top instead.)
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

}  // namespace korvel

// The value of a step (an Outcome), or, when it failed, a return of its Diagnostic from the
// function that runs it (which gives an Outcome of its own):
//     auto opened = KORVEL_TRY(openRegularFile(path, O_RDONLY));
//     KORVEL_TRY(syncDirectory(parent));
// A GNU statement expression (GCC and clang), as `__extension__` so that -Wpedantic lets it be.
#define KORVEL_TRY(step)                                                         \
    __extension__({                                                              \
        auto korvel_try_outcome_ = (step);                                       \
        if (!korvel_try_outcome_) return korvel_try_outcome_.problem();         \
        *std::move(korvel_try_outcome_);                                         \
    })
