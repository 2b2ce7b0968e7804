// The data tests' machine: a TestMachine with the program on it after the parts of start-up that
// the bad-track list and the data files rely on (display, drive tables and parameters, empty
// lists, the default drive), a fixed date, and helpers to read the list and the drive directories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "support/test_machine.h"

namespace korvel::testing {

// Attributes that differ from each other, so that a text in the wrong one shows.
inline constexpr ColourScheme DATA_TEST_COLOURS{.normalText = 0x1E, .label = 0x1A, .highlight = 0x4F,
                                                .menuBox = 0x13, .blank = 0x17, .helpWindow = 0x20,
                                                .helpText = 0x2E, .helpBorder = 0x2F};

class DataRig {
public:
    explicit DataRig(TestMachineOptions options = {});

    // Page 0 of the screen, one row or part of one.
    std::string row(unsigned r) const { return machine.text(r, 0, 80); }
    std::string text(unsigned r, unsigned column, unsigned length) const {
        return machine.text(r, column, length);
    }

    // The screen rows at each SNAP of the key script, oldest first.
    std::vector<std::vector<std::string>> snapshots;

    // The bad-track list image, all 900 bytes, and one of its slots.
    std::string list() const;
    std::string slot(std::size_t index) const { return list().substr(index * 11, 11); }
    // Writes entries straight into the list image ("3,120" style), bypassing the screen.
    void setEntries(std::initializer_list<std::pair<std::string_view, std::string_view>> entries);

    // A file's bytes in a drive directory, or nullopt when it is missing.
    std::optional<std::string> file(char drive, std::string_view path);
    void addFile(char drive, std::string_view path, std::string_view bytes);

    TestMachine machine;
    Program p;
};

// The bytes of a slot holding the head and cylinder texts, space-padded, with their CR LF pairs.
std::string entryBytes(std::string_view head, std::string_view cylinder);
// An identification with the three fields as given (space-padded) and spaces elsewhere.
std::string identificationBytes(std::string_view model, std::string_view serial, std::string_view date);

}  // namespace korvel::testing
