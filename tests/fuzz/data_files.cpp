// Loads .BTK, .DPR and .ELG files of any bytes and any length (the first byte chooses the kind),
// then uses what was loaded: counting and showing both lists, the entry screen, the results of a
// save, so that nothing a file brings makes the program read or write outside its records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/program.h"
#include "core/startup.h"
#include "data/bad_track_list.h"
#include "data/bad_track_screen.h"
#include "data/data_files.h"
#include "data/file_services.h"
#include "data/track_list_display.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory_file_store.h"
#include "platform/pc/program_exit.h"
#include "platform/pc/scripted_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel;
    if (size == 0) return 0;
    constexpr std::string_view NAMES[] = {"F.BTK", "F.DPR", "F.ELG"};
    const auto kind = static_cast<FileKind>(data[0] % 3);
    pc::MemoryFileStore driveC;
    driveC.addFile(NAMES[static_cast<std::size_t>(kind)],
                   std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    pc::ScriptedKeys keys;
    // Keys for the entry screen (F3, one entry, Escape) and for any message that waits.
    keys.addKey({0, 0x3D});
    keys.addText("1,1\r");
    keys.addKey({0x1B, 0x01});
    for (int i = 0; i < 4; ++i) keys.addKey({0x20, 0x39});
    pc::ManualClock clock;
    pc::MachineBackends backends;
    backends.dosDrives[2] = &driveC;
    backends.keys = &keys;
    backends.clock = &clock;
    auto machine = pc::Machine::assemble(pc::MachineDescription{}, backends);
    if (!machine) __builtin_trap();
    Program p((*machine)->platform());
    // Start-up without config.txt, the help text, the title and the drive resets.
    startUpQuietly(p, StartupOptions{});

    p.commands.commandMode = true;
    setBaseNames(p.data, "f");
    try {
        loadDataFile(p, kind);
        if (countBadTracks(p.data) > MAX_BAD_TRACKS) __builtin_trap();
        showTrackList(p, p.data.badTrackList(), 0);
        showTrackList(p, p.engine.errorTrackList, 0);
        p.core.activeFunction = functionNumber(MainMenuItem::BAD_TRACK_DATA);
        runBadTrackScreen(p);
        if (p.data.badTrackCount > MAX_BAD_TRACKS) __builtin_trap();
        saveDataFile(p, kind);
    } catch (const pc::ProgramExit&) {
        // The keys ran out while a message waited: the machine would end the program here.
    }
    return 0;
}
