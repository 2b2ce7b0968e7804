/*
 * Puts the program on a small simulated PC, drives its PERFORM TEST screen from a key script and
 * reads the outcome back from the list images, the tracks and the controller's call log. The
 * constructor does the start-up work and empties the log last, so a test sees its own calls alone.
 * No later method empties it, so the calls of several runs on one rig add up.
 */
#include "engine/engine_rig.h"

#include <algorithm>

#include "data/bad_track_list.h"
#include "drive/drive_parameters.h"
#include "drive/format_sector_table.h"
#include "drive/parameter_tables.h"
#include "platform/pc/program_exit.h"
#include "support/started_program.h"
#include "engine/perform_test.h"
#include "ui/screen_output.h"

namespace korvel::testing {

// Without an interleave the tracks start unformatted, which lets a test tell the tracks a pass
// reached from those it did not.
TestDrive smallDrive(pc::DefectList defects, std::optional<unsigned> interleave) {
    TestDrive drive;
    drive.geometry = {4, 2, 17};
    drive.cmosType = 1;
    drive.interleave = interleave;
    drive.defects = std::move(defects);
    return drive;
}

TestMachineOptions machineWith(TestDrive drive) {
    TestMachineOptions options;
    options.drives = {std::move(drive), std::nullopt};
    return options;
}

// The members are built in their declared order, each from the ones before it. The platform takes
// `disk`, not the machine's own service, so the program's disk calls go through EngineDisk.
EngineRig::EngineRig(TestMachineOptions options)
    : machine(std::move(options)),
      disk(machine.platform().disk, machine.platform().memory, machine.platform().dos, machine.clock()),
      platform{disk,
               machine.platform().memory,
               machine.platform().cmos,
               machine.platform().video,
               machine.platform().keyboard,
               machine.platform().dos,
               machine.platform().programSegment},
      p(platform) {
    machine.clock().set(DosDate{1999, 3, 7, 0}, ((10 * 60 + 20) * 60 + 30) * 100 + 40);  // 10:20:30.40
    prepareProgram(p, TEST_COLOURS);
    p.core.activeFunction = functionNumber(MainMenuItem::PERFORM_TEST);

    DriveParameters& parameters = p.drive.parameters;
    parameters.setCylinders(machine.disk(0).geometry().cylinders);
    parameters.setHeads(machine.disk(0).geometry().heads);
    parameters.setSectorsPerTrack(17);
    parameters.setInterleave(3);
    parameters.setFormatCount(1);
    parameters.setVerifiesPerFormat(1);
    parameters.setStartCylinder(0);
    makeParametersActive(p);
    buildFormatSectorTable(p.drive);
    clearScreen(p);
    machine.disks().clearCalls();
}

bool EngineRig::performTest(std::string_view keys) {
    machine.type(keys);
    try {
        // Qualified because the plain name would find this member, which takes a key script.
        korvel::performTest(p);
    } catch (const pc::ProgramExit&) {
        return false;
    }
    return true;
}

bool EngineRig::performPresetTest(TestKind kind, std::string_view keys) {
    p.commands.commandMode = true;
    p.engine.run.kind = kind;
    const bool returned = performTest(keys);
    // Also reached when the script ran out, since performTest turns that exit into false. The
    // preset kind stays in the run state.
    p.commands.commandMode = false;
    return returned;
}

void EngineRig::setBadTracks(const std::vector<HeadCylinder>& tracks) {
    clearBadTrackList(p.data);
    const BadTrackList list = p.data.badTrackList();
    std::size_t at = 0;
    for (const HeadCylinder& track : tracks) {
        const std::string head = std::to_string(track.head);
        const std::string cylinder = std::to_string(track.cylinder);
        // Only digits are written over the cleared slot: head 3, cylinder 612 puts "3" at byte 0
        // and "612" at byte 4, and the next slot starts at 11. The caller must leave room for the
        // end mark.
        std::copy(head.begin(), head.end(), list.begin() + at);
        std::copy(cylinder.begin(), cylinder.end(), list.begin() + at + 4);
        at += 11;
    }
    list[at] = LIST_END_MARK;
}

std::vector<HeadCylinder> EngineRig::entries(ConstTrackList list) {
    auto number = [](std::span<const std::uint8_t> field) {
        unsigned value = 0;
        for (const std::uint8_t c : field) {
            // The blank after the digits ends the number, so "612  " reads 612; a field without a
            // leading digit reads 0.
            if (c < '0' || c > '9') break;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    std::vector<HeadCylinder> found;
    for (std::size_t at = 0; at + 11 <= list.size() && list[at] != LIST_END_MARK; at += 11) {
        found.push_back({number(list.subspan(at, 4)), number(list.subspan(at + 4, 7))});
    }
    return found;
}

bool EngineRig::formattedAt(unsigned cylinder, unsigned head, unsigned interleave) {
    // The whole layout is compared, always for 17 sectors, so a 16-sector track never matches.
    return machine.track(0, cylinder, head) == pc::TrackFormat::interleaved(cylinder, head, 17, interleave);
}

bool EngineRig::markedBad(unsigned cylinder, unsigned head, unsigned interleave) {
    const pc::TrackFormat good = pc::TrackFormat::interleaved(cylinder, head, 17, interleave);
    std::vector<pc::SectorId> ids;
    for (unsigned position = 0; position < good.sectorCount(); ++position) {
        pc::SectorId id = good.id(position);
        id.flag = format_flag::BAD;
        ids.push_back(id);
    }
    return machine.track(0, cylinder, head) == pc::TrackFormat::formatted(ids);
}

bool EngineRig::unformatted(unsigned cylinder, unsigned head) {
    return !machine.track(0, cylinder, head).isFormatted();
}

std::string EngineRig::trackCalls() {
    std::string calls;
    const pc::DiskCallLog& log = machine.disks().calls();
    for (std::size_t i = 0; i < log.size(); ++i) {
        const std::uint8_t function = log[i].function;
        // Readiness checks, resets and other calls are left out.
        if (function >= 0x02 && function <= 0x05) calls += static_cast<char>('0' + function);
    }
    return calls;
}

}  // namespace korvel::testing
