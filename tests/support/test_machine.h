// A whole emulated PC/AT on memory backends, for the logic's tests: memory drive images (formatted
// by their maker or not, with defects, responding or not), memory drive directories, scripted keys,
// a clock the test moves, and the command tail; with helpers to read the screen and the drives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/defect_list.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory_disk_image.h"
#include "platform/pc/memory_file_store.h"
#include "platform/pc/scripted_keys.h"
#include "platform/platform.h"

namespace korvel {

struct TestDrive {
    pc::DiskGeometry geometry{615, 4, 17};  // AT type 2
    std::uint8_t cmosType = 2;
    std::optional<unsigned> interleave = 3;  // formatted by its maker at this interleave; nullopt: never
    pc::DefectList defects;
    bool responding = true;
    pc::DriveTimingParameters timing;
};

struct TestMachineOptions {
    pc::AdapterKind adapter = pc::AdapterKind::COLOUR;
    std::array<std::optional<TestDrive>, 2> drives{TestDrive{}, std::nullopt};
    std::vector<std::string> commandTail;                  // the words after the program's name
    std::array<bool, 4> dosDrives{true, true, true, false};  // A: to D: have a directory
    std::uint64_t seed = 1;
};

class TestMachine {
public:
    explicit TestMachine(TestMachineOptions options = {});
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    pc::Machine& machine() { return *machine_; }
    Platform& platform() { return machine_->platform(); }
    pc::ScriptedKeys& keys() { return keys_; }
    // Appends a key script (key names, "text", SNAP, SNAP:N, BREAK, BREAK:N); a bad script fails the test.
    void type(std::string_view keyScript);
    pc::ManualClock& clock() { return clock_; }
    // The memory directory of drive A: to D:, or nullptr when the drive has none.
    pc::MemoryFileStore* drive(char letter);

    // Page 0: `length` characters from a row and column (the bytes as stored), one attribute.
    std::string text(unsigned row, unsigned column, unsigned length) const;
    std::uint8_t attribute(unsigned row, unsigned column) const;
    CursorPosition cursor() const;
    pc::VideoAdapter& video() { return machine_->video(); }

    // The fixed drives: the controller, each drive's image and its tracks' format state.
    pc::FixedDiskBios& disks() { return machine_->disks(); }
    pc::MemoryDiskImage& disk(unsigned index) { return *images_.at(index); }
    const pc::TrackFormat& track(unsigned index, unsigned cylinder, unsigned head);

private:
    pc::ScriptedKeys keys_;
    pc::ManualClock clock_;
    std::array<std::unique_ptr<pc::MemoryFileStore>, 4> stores_;
    std::array<std::unique_ptr<pc::MemoryDiskImage>, 2> images_;
    std::unique_ptr<pc::Machine> machine_;
};

}  // namespace korvel
