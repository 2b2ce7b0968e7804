/*
 * Builds a PC out of parts the test object holds itself: disk images in memory, file stores, keys
 * and a clock. The constructor fills a description and a set of backends that point into those
 * members, then assembles the machine from both. Keys typed later go into the same `keys_` the
 * machine was given, and the screen checks read video page 0 directly.
 */
#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/pc/key_script.h"

namespace korvel {

TestMachine::TestMachine(TestMachineOptions options) {
    pc::MachineDescription description;
    description.adapter = options.adapter;
    description.seed = options.seed;
    pc::MachineBackends backends;
    for (std::size_t index = 0; index < options.drives.size(); ++index) {
        if (!options.drives[index]) continue;
        const TestDrive& drive = *options.drives[index];
        description.drives[index] = pc::DriveDescription{drive.geometry, drive.cmosType,
                                                         static_cast<std::uint8_t>(drive.interleave.value_or(0)),
                                                         drive.responding, "drive" + std::to_string(index) + ".img", "", drive.timing};
        // The 0 above only fills the field. A drive without an interleave loses it here, and its
        // image gets no factory format.
        if (!drive.interleave) description.drives[index]->factoryInterleave.reset();
        images_[index] = std::make_unique<pc::MemoryDiskImage>(drive.geometry);
        if (drive.interleave) pc::formatAtFactory(*images_[index], *drive.interleave);
        backends.images[index] = images_[index].get();
        backends.defects[index] = drive.defects;
    }
    // Index 0 is drive A, matching the lookup in drive().
    for (std::size_t letter = 0; letter < stores_.size(); ++letter) {
        if (!options.dosDrives[letter]) continue;
        stores_[letter] = std::make_unique<pc::MemoryFileStore>();
        backends.dosDrives[letter] = stores_[letter].get();
    }
    const auto tail = pc::buildCommandTail(options.commandTail);
    if (!tail) throw std::invalid_argument("the command tail is longer than DOS allows");
    backends.commandTail = *tail;
    backends.keys = &keys_;
    backends.clock = &clock_;
    auto assembled = pc::Machine::assemble(description, backends);
    if (!assembled) throw std::invalid_argument(assembled.problem().text());
    machine_ = std::move(*assembled);
}

void TestMachine::type(std::string_view keyScript) {
    // A bad script marks the test as failed but does not throw, so the test runs on.
    if (const auto parsed = pc::parseKeyScript(keyScript, keys_); !parsed) {
        ADD_FAILURE() << "bad key script: " << parsed.problem().text();
    }
}

pc::MemoryFileStore* TestMachine::drive(char letter) {
    // Setting bit 0x20 accepts either case: 'C' (0x43) becomes 'c' (0x63), which gives index 2.
    const int index = (letter | 0x20) - 'a';
    if (index < 0 || index >= static_cast<int>(stores_.size())) return nullptr;
    return stores_[static_cast<std::size_t>(index)].get();
}

std::string TestMachine::text(unsigned row, unsigned column, unsigned length) const {
    const auto page = machine_->video().page0();
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        // Cells are counted through the whole page, so text past the end of a row goes on in the
        // next, and the end of the screen cuts it short. With 80 columns, row 3 column 20 is cell
        // 260: its character is at byte 520, its attribute at 521.
        const std::size_t cell = std::size_t{row} * pc::TEXT_COLUMNS + column + i;
        if (cell >= pc::TEXT_ROWS * pc::TEXT_COLUMNS) break;
        out += static_cast<char>(page[2 * cell]);
    }
    return out;
}

std::uint8_t TestMachine::attribute(unsigned row, unsigned column) const {
    const std::size_t cell = std::size_t{row} * pc::TEXT_COLUMNS + column;
    // Throws where text() stops short, since no attribute value could mean a missing cell.
    if (cell >= pc::TEXT_ROWS * pc::TEXT_COLUMNS) throw std::out_of_range("no such cell on the screen");
    return machine_->video().page0()[2 * cell + 1];
}

CursorPosition TestMachine::cursor() const { return machine_->video().cursor(); }

const pc::TrackFormat& TestMachine::track(unsigned index, unsigned cylinder, unsigned head) {
    pc::MemoryDiskImage& image = disk(index);
    const auto trackNumber = pc::trackIndex(image.geometry(), cylinder, head);
    if (!trackNumber) throw std::out_of_range("no such track on the drive");
    return image.track(*trackNumber);
}

}  // namespace korvel
