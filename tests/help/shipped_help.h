// The help text that ships with the program, as the source tree holds it.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace korvel {

inline std::string shippedHelp() {
    std::ifstream file(std::string(KORVEL_SOURCE_DIR) + "/share/hlpa.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace korvel
