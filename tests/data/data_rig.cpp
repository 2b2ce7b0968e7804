/*
 * Puts the prepared program on a test machine and lets tests feed it keys, plant lists and files,
 * and read back what it leaves. The program reaches DOS through the fault-injecting wrapper, so a
 * test can shorten writes or refuse creates at any time. A screen run queues its whole key script
 * first, and rows captured along the way collect in the shared snapshots.
 */
#include "data/data_rig.h"

#include <algorithm>

#include "data/bad_track_list.h"
#include "support/started_program.h"
#include "ui/screen_output.h"

namespace korvel::testing {

DataRig::DataRig(TestMachineOptions options)
    : machine(std::move(options)),
      dos(machine.platform().dos),
      platform{machine.platform().disk, machine.platform().memory, machine.platform().cmos,
               machine.platform().video, machine.platform().keyboard, dos, machine.platform().programSegment},
      p(platform) {
    // A log created during a test is expected to carry this date as "3/7/1999".
    machine.clock().set(DosDate{1999, 3, 7, 0}, 0);
    prepareProgram(p, TEST_COLOURS);
    clearScreen(p);
    // The handler keeps a pointer to this rig, so the rig must stay where it was built.
    machine.keys().setSnapshotHandler([this] {
        std::vector<std::string> rows;
        for (unsigned r = 0; r < 25; ++r) rows.push_back(row(r));
        snapshots.push_back(std::move(rows));
    });
}

void DataRig::runScreen(MainMenuItem function, void (*screen)(Program&), std::string_view script) {
    p.core.activeFunction = functionNumber(function);
    machine.type(script);
    screen(p);
}

std::string DataRig::list() const {
    const ConstTrackList bytes = p.data.badTrackList();
    return std::string(bytes.begin(), bytes.end());
}

void DataRig::setEntries(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    const BadTrackList bytes = p.data.badTrackList();
    std::size_t at = 0;
    for (const auto& [head, cylinder] : entries) {
        const std::string slotBytes = entryBytes(head, cylinder);
        std::copy(slotBytes.begin(), slotBytes.end(), bytes.begin() + at);
        at += slotBytes.size();
    }
    // The mark directly follows the last slot: two entries put it at byte 22, none at byte 0.
    // Bytes after it keep their old contents. At 11 bytes a slot, 81 entries and the mark fit in
    // 900 bytes.
    bytes[at] = LIST_END_MARK;
}

std::optional<std::string> DataRig::file(char drive, std::string_view path) {
    pc::MemoryFileStore* store = machine.drive(drive);
    if (store == nullptr) return std::nullopt;
    return store->text(path);
}

void DataRig::addFile(char drive, std::string_view path, std::string_view bytes) {
    machine.drive(drive)->addFile(path, bytes);
}

std::string entryBytes(std::string_view head, std::string_view cylinder) {
    std::string slot(11, ' ');
    // Replacing as many bytes as the text holds keeps the slot at 11 bytes.
    slot.replace(0, head.size(), head);
    slot.replace(2, 2, "\r\n");
    slot.replace(4, cylinder.size(), cylinder);
    slot.replace(9, 2, "\r\n");
    return slot;
}

std::string identificationBytes(std::string_view model, std::string_view serial, std::string_view date) {
    std::string id(90, ' ');
    id.replace(0, model.size(), model);
    id.replace(10, 2, "\r\n");
    id.replace(12, serial.size(), serial);
    id.replace(32, 2, "\r\n");
    id.replace(34, date.size(), date);
    id.replace(44, 2, "\r\n");
    id.replace(88, 2, "\r\n");
    return id;
}

}  // namespace korvel::testing
