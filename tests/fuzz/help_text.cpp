// Feeds help files of any bytes to the loader and the anchor index, then pages through every
// section the screens can show: nothing may be read or written outside the text, the tables or
// the window.
#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "help/help_loader.h"
#include "help/help_viewer.h"

namespace {

constexpr korvel::Key ESCAPE_KEY{0x1B, 0x01};
constexpr korvel::Key UP_KEY{0x00, 0x48};
constexpr korvel::Key DOWN_KEY{0x00, 0x50};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel;
    // Monochrome: page 0 at B000h, the screen's default before the display is chosen.
    fuzzing::FuzzMachine machine("HLPA.TXT", data, size, pc::AdapterKind::MONOCHROME);
    Program& program = machine.program;
    pc::ScriptedKeys& keys = machine.keys;

    loadHelpText(program);
    indexHelpAnchors(program);
    if (program.help.document.sectionCount > MAX_HELP_SECTIONS) __builtin_trap();

    // The main menu's section, then those of the six screens, each at its first and its last item.
    for (unsigned section = 0; section <= 6; ++section) {
        for (const std::uint8_t item : {std::uint8_t{0}, std::uint8_t{19}}) {
            program.ui.menu.isMainMenu = section == 0;
            program.ui.menu.helpSection = static_cast<std::uint8_t>(section);
            program.ui.menu.currentItem = item;
            for (const Key key : {DOWN_KEY, DOWN_KEY, UP_KEY, Key{'b', 0x30}, UP_KEY, Key{'t', 0x14},
                                  DOWN_KEY, ESCAPE_KEY}) {
                keys.addKey(key);
            }
            helpKeyHook(program, 'H');
            // Escape ended the window, or it never opened: no key may be left for the next one.
            while (!keys.exhausted()) keys.waitForKey();
        }
    }
    return 0;
}
