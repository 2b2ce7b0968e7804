// The BIOS keyboard service (interrupt 16h) and the DOS console input calls (21h 06h, 08h, 0Ch).
#pragma once

#include <cstdint>
#include <optional>

namespace korvel {

// One key as interrupt 16h reports it: AL the character (00h for an extended key), AH the scan code.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t scanCode = 0;
    friend constexpr bool operator==(Key, Key) = default;
};

class KeyboardService {
public:
    virtual ~KeyboardService() = default;

    virtual Key readKey() = 0;                  // 16h 00h: waits for a key and removes it
    virtual std::optional<Key> peekKey() = 0;   // 16h 01h: the waiting key, left in the buffer

    // DOS 06h with DL = FFh: a character if one waits (an extended key gives 00h, then its scan
    // code on the next call), without waiting. With any other DL the byte is written to the
    // console instead and nothing is returned.
    virtual std::optional<std::uint8_t> directConsoleIo(std::uint8_t dl) = 0;
    // DOS 08h: waits for a character without echo; an extended key gives 00h, then its scan code.
    virtual std::uint8_t readCharacter() = 0;
    // DOS 0Ch: empties the keyboard buffer; the caller then makes the input call it asked for.
    virtual void flushBuffer() = 0;
};

}  // namespace korvel
