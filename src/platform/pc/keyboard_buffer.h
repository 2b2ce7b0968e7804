// The BIOS keyboard buffer of (character, scan code) pairs and the DOS console input calls on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/keyboard.h"
#include "platform/pc/key_source.h"
#include "platform/pc/video_adapter.h"

namespace korvel::pc {

class KeyboardBuffer : public KeyboardService {
public:
    // `console` takes the bytes that DOS function 06h writes.
    KeyboardBuffer(KeySource& source, VideoAdapter& console);

    Key readKey() override;
    std::optional<Key> peekKey() override;
    std::optional<std::uint8_t> directConsoleIo(std::uint8_t dl) override;
    std::uint8_t readCharacter() override;
    void flushBuffer() override;

    // The BIOS ring holds 16 words, one always free: 15 keys wait at most.
    static constexpr std::size_t CAPACITY = 15;

private:
    void pollSource();
    Key takeKey();  // the oldest waiting key, or one the source gives while the program waits
    std::uint8_t characterOf(Key key);
    std::optional<std::uint8_t> takePendingScanCode();

    KeySource& source_;
    VideoAdapter& console_;
    std::array<Key, CAPACITY> ring_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::optional<std::uint8_t> pendingScanCode_;  // DOS hands an extended key out in two calls
};

}  // namespace korvel::pc
