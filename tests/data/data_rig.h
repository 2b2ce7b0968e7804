// The data tests' machine: a TestMachine with the program on it after the parts of start-up that
// the bad-track list and the data files rely on (display, drive tables and parameters, empty
// lists, the default drive), a fixed date, and helpers to read the list and the drive directories.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "support/test_colours.h"
#include "support/test_machine.h"

namespace korvel::testing {

// The machine's DOS, except that a write can be made to move fewer bytes than asked (as when a
// host disk fills up between the free-space check and the write) and a create can be made to
// fail where the directory alone would let it succeed.
class FaultyDos : public DosService {
public:
    explicit FaultyDos(DosService& dos) : dos_(dos) {}
    std::optional<std::size_t> writeLimit;     // bytes a write moves at most
    std::optional<std::uint16_t> createError;  // the DOS error every create fails with

    DosResult createFile(std::string_view path, std::uint16_t attribute) override {
        if (createError) return DosResult{true, *createError};
        return dos_.createFile(path, attribute);
    }
    DosResult openFile(std::string_view path, std::uint8_t access) override { return dos_.openFile(path, access); }
    DosResult closeFile(std::uint16_t handle) override { return dos_.closeFile(handle); }
    DosResult deleteFile(std::string_view path) override { return dos_.deleteFile(path); }
    DosResult readFile(std::uint16_t handle, std::span<std::uint8_t> into) override { return dos_.readFile(handle, into); }
    DosResult writeFile(std::uint16_t handle, std::span<const std::uint8_t> from) override {
        return dos_.writeFile(handle, writeLimit ? from.first(std::min(from.size(), *writeLimit)) : from);
    }
    SeekResult seekFile(std::uint16_t handle, SeekMethod method, std::int32_t offset) override {
        return dos_.seekFile(handle, method, offset);
    }
    std::uint8_t defaultDrive() override { return dos_.defaultDrive(); }
    DosDate getDate() override { return dos_.getDate(); }
    DosTime getTime() override { return dos_.getTime(); }
    std::uint8_t setTime(DosTime time) override { return dos_.setTime(time); }
    FreeSpace getFreeSpace(std::uint8_t drive) override { return dos_.getFreeSpace(drive); }
    bool absoluteDiskRead(std::uint8_t drive, std::uint16_t count, std::uint16_t first,
                          std::span<std::uint8_t> buffer) override {
        return dos_.absoluteDiskRead(drive, count, first, buffer);
    }
    void displayOutput(std::uint8_t character) override { dos_.displayOutput(character); }

private:
    DosService& dos_;
};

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

    // Runs a screen as the main menu does, under its main-menu function, on the keys of the script.
    void runScreen(MainMenuItem function, void (*screen)(Program&), std::string_view script);

    // A file's bytes in a drive directory, or nullopt when it is missing.
    std::optional<std::string> file(char drive, std::string_view path);
    void addFile(char drive, std::string_view path, std::string_view bytes);

    TestMachine machine;
    FaultyDos dos;
    Platform platform;
    Program p;
};

// The bytes of a slot holding the head and cylinder texts, space-padded, with their CR LF pairs.
std::string entryBytes(std::string_view head, std::string_view cylinder);
// An identification with the three fields as given (space-padded) and spaces elsewhere.
std::string identificationBytes(std::string_view model, std::string_view serial, std::string_view date);

}  // namespace korvel::testing
