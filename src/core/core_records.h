// The shared records of start-up and the main menu.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/program_segment.h"

namespace korvel {

// The bytes of config.txt that start-up reads: up to 1500 by the first reading, the first 500 of
// them again by the colour reading.
inline constexpr std::size_t CONFIG_BUFFER_BYTES = 1500;
inline constexpr std::size_t CONFIG_COLOUR_READ_BYTES = 500;

// The main-menu functions, in menu order: the numbers activeFunction holds (F1 = 0 ... F8 = 7).
enum class MainMenuItem : std::uint8_t {
    PARAMETERS = 0,
    BAD_TRACK_DATA = 1,
    LOAD_FILES = 2,
    SAVE_FILES = 3,
    PERFORM_TEST = 4,
    DISPLAY_RESULTS = 5,
    PARK_HEADS = 6,
    QUIT = 7,
};
constexpr std::uint8_t functionNumber(MainMenuItem item) { return static_cast<std::uint8_t>(item); }

// The settings taken from config.txt that are not kept in other records.
struct StartupConfig {
    std::uint8_t adapterOverride = 0;  // line 21: 1 monochrome, 2 colour, else none
    std::uint8_t adapterChoice = 0;    // line 27: 0 ask the BIOS, 1 colour ports, 2 colour
};

struct CoreRecords {
    StartupConfig startupConfig;
    std::array<std::uint8_t, CONFIG_BUFFER_BYTES> configBuffer{};
    std::size_t configLength = 0;  // bytes of configBuffer that hold the file

    CommandTailBytes commandTail{};  // length byte, the characters, CR
    std::uint8_t defaultDrive = 0;     // 0 = A:
    std::uint8_t fixedDriveCount = 0;  // as interrupt 13h function 08h reports it
    std::uint8_t activeFunction = 0;   // the main-menu item last chosen, F1 = 0
};

}  // namespace korvel
