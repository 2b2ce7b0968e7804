/*
 * Queues keystrokes from a KeySource in a ring and serves whole-key and single-character reads
 * from it. Peeking and direct console input poll the source into the ring, while blocking reads
 * take the oldest queued key and wait on the source only when the ring is empty. The character
 * calls share a pending scan code, which goes out before another key is taken.
 */
#include "platform/pc/keyboard_buffer.h"

namespace korvel::pc {

KeyboardBuffer::KeyboardBuffer(KeySource& source, VideoAdapter& console) : source_(source), console_(console) {}

void KeyboardBuffer::pollSource() {
    const std::optional<Key> key = source_.pollKey();
    if (!key) return;
    if (count_ == CAPACITY) return;  // a full buffer drops the keystroke, as the BIOS does
    // The next free slot wraps round: with head_ 13 and count_ 4 the key goes to (13 + 4) % 15 =
    // 2.
    ring_[(head_ + count_) % CAPACITY] = *key;
    ++count_;
}

Key KeyboardBuffer::takeKey() {
    // A key obtained by waiting bypasses the ring, so head_ and count_ stay as they are.
    if (count_ == 0) return source_.waitForKey();
    const Key key = ring_[head_];
    head_ = (head_ + 1) % CAPACITY;
    --count_;
    return key;
}

std::uint8_t KeyboardBuffer::characterOf(Key key) {
    if (key.character == 0x00) pendingScanCode_ = key.scanCode;  // the next call gives the scan code
    return key.character;
}

std::optional<std::uint8_t> KeyboardBuffer::takePendingScanCode() {
    const std::optional<std::uint8_t> scanCode = pendingScanCode_;
    pendingScanCode_.reset();
    return scanCode;
}

Key KeyboardBuffer::readKey() { return takeKey(); }

std::optional<Key> KeyboardBuffer::peekKey() {
    // Each peek may queue one more key, yet the answer stays the oldest one until a read removes
    // it.
    pollSource();
    if (count_ == 0) return std::nullopt;
    return ring_[head_];
}

std::optional<std::uint8_t> KeyboardBuffer::directConsoleIo(std::uint8_t dl) {
    if (dl != 0xFF) {
        console_.consoleOutput(dl);
        return std::nullopt;
    }
    if (const std::optional<std::uint8_t> scanCode = takePendingScanCode()) return scanCode;
    pollSource();
    if (count_ == 0) return std::nullopt;
    return characterOf(takeKey());
}

std::uint8_t KeyboardBuffer::readCharacter() {
    if (const std::optional<std::uint8_t> scanCode = takePendingScanCode()) return *scanCode;
    return characterOf(takeKey());
}

void KeyboardBuffer::flushBuffer() {
    head_ = 0;
    count_ = 0;
    pendingScanCode_.reset();  // half of an extended key is flushed with the rest
}

}  // namespace korvel::pc
