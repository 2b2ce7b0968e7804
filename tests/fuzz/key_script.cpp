// Feeds arbitrary text to the key-script parser, then plays what it accepted against a keyboard
// buffer, so that neither the parser nor the key handling reads outside its input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/key_script.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/program_exit.h"
#include "platform/pc/scripted_keys.h"
#include "platform/pc/video_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel::pc;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ScriptedKeys keys;
    if (const auto parsed = parseKeyScript(text, keys); !parsed) {
        if (parsed.problem().problem.empty()) __builtin_trap();  // a rejected script always says why
        return 0;
    }
    VideoAdapter video(AdapterKind::COLOUR);
    KeyboardBuffer keyboard(keys, video);
    try {
        for (std::size_t step = 0; step < 4 * size + 4; ++step) {
            if (step % 3 == 0) {
                keyboard.readCharacter();
            } else {
                keyboard.peekKey();
            }
        }
    } catch (const ProgramExit& exit) {
        if (exit.status != 3) __builtin_trap();
    }
    return 0;
}
