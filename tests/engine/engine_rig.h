// The test engine's machine: a small TestMachine with the program on it after the parts of start-up
// that runs rely on, a disk service in between that can fake the drive-ready answer, move the
// clock per track and note where the vectors pointed, and helpers to read the lists and the drive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/program.h"
#include "support/test_colours.h"
#include "support/test_machine.h"

namespace korvel::testing {

// Forwards every call to the machine's controller. Test-drive-ready can answer a status of the
// test's choosing; each track call can move the clock on and let the test look at the screen; the
// DOS time at the first format call, the sector table of every format call and the vectors 41h and
// 46h at every transfer are noted.
// The engine's tests move the clock themselves: the time the drive's model takes is given back.
class EngineDisk : public FixedDiskService {
public:
    EngineDisk(FixedDiskService& disk, MemoryService& memory, DosService& dos, pc::ManualClock& clock)
        : disk_(disk), memory_(memory), dos_(dos), clock_(clock) {}

    std::optional<std::uint8_t> readyStatus;
    std::uint32_t hundredthsPerTrackCall = 0;
    std::optional<DosTime> timeAtFirstFormat;
    std::vector<std::array<FarPointer, 2>> vectorsAtTransfer;
    std::vector<std::vector<std::uint8_t>> formatTables;
    // Called before each read, write, verify and format with the function (02h to 05h) and track.
    std::function<void(std::uint8_t function, DiskAddress at)> atTrackCall;

    std::uint8_t reset(std::uint8_t d) override { return untimed([&] { return disk_.reset(d); }); }
    std::uint8_t readSectors(std::uint8_t d, DiskAddress at, std::uint8_t n, std::span<std::uint8_t> b) override {
        trackCall(0x02, at);
        return untimed([&] { return disk_.readSectors(d, at, n, b); });
    }
    std::uint8_t writeSectors(std::uint8_t d, DiskAddress at, std::uint8_t n,
                              std::span<const std::uint8_t> b) override {
        look(0x03, at);
        noteVectors();
        return untimed([&] { return disk_.writeSectors(d, at, n, b); });
    }
    std::uint8_t verifySectors(std::uint8_t d, DiskAddress at, std::uint8_t n) override {
        trackCall(0x04, at);
        return untimed([&] { return disk_.verifySectors(d, at, n); });
    }
    std::uint8_t formatTrack(std::uint8_t d, DiskAddress at, std::uint8_t i, std::span<const std::uint8_t> t) override {
        look(0x05, at);
        if (!timeAtFirstFormat) timeAtFirstFormat = dos_.getTime();
        formatTables.emplace_back(t.begin(), t.end());
        clock_.advance(hundredthsPerTrackCall);
        return untimed([&] { return disk_.formatTrack(d, at, i, t); });
    }
    DriveParametersResult getDriveParameters(std::uint8_t d) override { return disk_.getDriveParameters(d); }
    std::uint8_t initialiseDrive(std::uint8_t d) override { return untimed([&] { return disk_.initialiseDrive(d); }); }
    std::uint8_t seek(std::uint8_t d, DiskAddress at) override { return untimed([&] { return disk_.seek(d, at); }); }
    std::uint8_t testDriveReady(std::uint8_t d) override {
        return readyStatus ? *readyStatus : untimed([&] { return disk_.testDriveReady(d); });
    }
    std::uint8_t recalibrate(std::uint8_t d) override { return untimed([&] { return disk_.recalibrate(d); }); }
    std::uint8_t syncDrive(std::uint8_t d) override {
        ++syncs;
        writesSinceSync = 0;
        return disk_.syncDrive(d);
    }
    // Syncs asked for, and writes and formats since the last one.
    unsigned syncs = 0;
    unsigned writesSinceSync = 0;

private:
    template <typename Call>
    std::uint8_t untimed(Call call) {
        const DosDate date = clock_.today();
        const std::uint32_t hundredths = clock_.hundredthsSinceMidnight();
        const std::uint8_t status = call();
        clock_.set(date, hundredths);
        return status;
    }
    void noteVectors() { vectorsAtTransfer.push_back({memory_.getVector(DRIVE_0_TABLE_VECTOR), memory_.getVector(DRIVE_1_TABLE_VECTOR)}); }
    void look(std::uint8_t function, DiskAddress at) {
        if (function == 0x03 || function == 0x05) ++writesSinceSync;
        if (atTrackCall) atTrackCall(function, at);
    }
    void trackCall(std::uint8_t function, DiskAddress at) {
        look(function, at);
        noteVectors();
        clock_.advance(hundredthsPerTrackCall);
    }

    FixedDiskService& disk_;
    MemoryService& memory_;
    DosService& dos_;
    pc::ManualClock& clock_;
};

// A drive small enough that whole runs over it are quick: 4 cylinders, 2 heads, 17 sectors,
// formatted by its maker at interleave 3.
TestDrive smallDrive(pc::DefectList defects = {}, std::optional<unsigned> interleave = 3);
TestMachineOptions machineWith(TestDrive drive);

struct HeadCylinder {
    unsigned head = 0;
    unsigned cylinder = 0;
    friend bool operator==(HeadCylinder, HeadCylinder) = default;
};

class EngineRig {
public:
    // The working parameters take the drive's geometry, interleave 3, one format and one verify.
    explicit EngineRig(TestMachineOptions options = machineWith(smallDrive()));

    // Runs the PERFORM TEST screen with a key script: true when it returned, false when the
    // script ran out while it waited for a key.
    bool performTest(std::string_view keys);
    // The same from the command file, with the kind preset.
    bool performPresetTest(TestKind kind, std::string_view keys = "");

    std::string text(unsigned row, unsigned column, unsigned length) const {
        return machine.text(row, column, length);
    }
    std::uint8_t attribute(unsigned row, unsigned column) const { return machine.attribute(row, column); }
    std::uint8_t alarm() const { return static_cast<std::uint8_t>(p.ui.colours.highlight | 0x80); }

    // Entries written straight into the bad-track list image, bypassing its screen.
    void setBadTracks(const std::vector<HeadCylinder>& tracks);
    // The entries of a list image up to its end mark (at most 71), read as head and cylinder.
    static std::vector<HeadCylinder> entries(ConstTrackList list);
    std::vector<HeadCylinder> errorTracks() const { return entries(p.engine.errorTrackList); }
    std::vector<HeadCylinder> badTracks() const { return entries(p.data.badTrackList()); }

    // Track state of drive 0: formatted in the order of `interleave`, every sector good or bad.
    bool formattedAt(unsigned cylinder, unsigned head, unsigned interleave);
    bool markedBad(unsigned cylinder, unsigned head, unsigned interleave = 3);
    bool unformatted(unsigned cylinder, unsigned head);
    // The interrupt 13h functions of the track calls (02h 03h 04h 05h) since the last clear, as
    // hexadecimal digits: "4" a verify, "23" a read and a write, "5" a format.
    std::string trackCalls();
    DosTime dosTime() { return p.platform.dos.getTime(); }

    TestMachine machine;
    EngineDisk disk;
    Platform platform;
    Program p;
};

}  // namespace korvel::testing
