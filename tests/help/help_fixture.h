// Help files for the tests, and the program run on a machine that has one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commands/program_run.h"
#include "support/test_machine.h"

namespace korvel {

// Lines joined with CR LF; sections separated by a line holding "==".
inline std::string helpFile(const std::vector<std::vector<std::string>>& sections) {
    std::string text;
    for (std::size_t section = 0; section < sections.size(); ++section) {
        if (section > 0) text += "==\r\n";
        for (const std::string& line : sections[section]) text += line + "\r\n";
    }
    return text;
}

// "LINE 01" to "LINE n", with a marker line in front of the lines named in `markers`.
inline std::vector<std::string> numberedLines(unsigned count,
                                              const std::vector<std::pair<unsigned, unsigned>>& markers = {}) {
    std::vector<std::string> lines;
    for (unsigned line = 1; line <= count; ++line) {
        for (const auto& [anchor, before] : markers) {
            if (before == line) lines.push_back("@@" + std::to_string(anchor));
        }
        lines.push_back((line < 10 ? "LINE 0" : "LINE ") + std::to_string(line));
    }
    return lines;
}

// A machine whose current directory holds `help` as hlpa.txt (none when empty).
inline std::unique_ptr<TestMachine> machineWithHelp(const std::string& help) {
    auto machine = std::make_unique<TestMachine>();
    if (!help.empty()) machine->drive('C')->addFile("HLPA.TXT", help);
    return machine;
}


}  // namespace korvel
