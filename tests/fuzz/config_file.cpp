// Feeds config.txt files of any bytes to the start-up readers: the settings, the display choice
// and the colours, on a machine without drives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/config_file.h"
#include "core/display_selection.h"
#include "core/program.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory_file_store.h"
#include "platform/pc/scripted_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel;
    pc::MemoryFileStore driveC;
    driveC.addFile("CONFIG.TXT", std::string_view(reinterpret_cast<const char*>(data), size));
    pc::ScriptedKeys keys;
    pc::ManualClock clock;
    pc::MachineBackends backends;
    backends.dosDrives[2] = &driveC;
    backends.keys = &keys;
    backends.clock = &clock;
    pc::Machine machine(pc::MachineDescription{}, backends);
    Program program(machine.platform());

    readStartupConfig(program);
    setMonochromeDisplay(program);
    selectDisplay(program);
    readConfigColours(program);
    return 0;
}
