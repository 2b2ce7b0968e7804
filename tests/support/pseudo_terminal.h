// A pseudo-terminal for tests of the terminal code: the test types into it and reads what the
// code wrote to it, and looks at its modes.
#pragma once

#include <string>

namespace korvel {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return master_ >= 0 && terminal_ >= 0; }
    // The terminal side, as a program has it on its standard input and output.
    int terminal() const { return terminal_; }

    // Bytes as typed at the keyboard.
    void type(const std::string& bytes) const;
    // Everything written to the terminal since the last call (a mark written behind it shows
    // when all of it has come through).
    std::string takeOutput() const;

    // Line editing, echo, signals on: the modes a shell leaves a terminal in.
    bool inNormalMode() const;
    void makeRaw() const;

private:
    int master_ = -1;
    int terminal_ = -1;
};

}  // namespace korvel
