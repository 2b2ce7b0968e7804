// A problem found in a machine's files: the file, the line (0 when it concerns the whole file) and
// what is wrong, shown as "FILE:LINE: PROBLEM".
#pragma once

#include <string>

namespace korvel::pc {

struct Diagnostic {
    std::string file;
    unsigned line = 0;
    std::string problem;

    std::string text() const {
        return line == 0 ? file + ": " + problem : file + ":" + std::to_string(line) + ": " + problem;
    }
};

}  // namespace korvel::pc
