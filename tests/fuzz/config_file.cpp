// Feeds config.txt files of any bytes to the start-up readers: the settings, the display choice
// and the colours, on a machine without drives.
#include <cstddef>
#include <cstdint>

#include "core/config_file.h"
#include "core/display_selection.h"
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel;
    fuzzing::FuzzMachine machine("CONFIG.TXT", data, size);
    Program& program = machine.program;

    readStartupConfig(program);
    setMonochromeDisplay(program.ui);
    selectDisplay(program);
    readConfigColours(program);
    return 0;
}
