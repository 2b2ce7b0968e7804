// Where the keyboard buffer gets its keys: a person at a terminal, or a key script.
#pragma once

#include <optional>

#include "platform/keyboard.h"

namespace korvel::pc {

class KeySource {
public:
    virtual ~KeySource() = default;
    // The program waits for a key (a host source flushes the screen first).
    virtual Key waitForKey() = 0;
    // The program looks for a key without waiting; a key given here goes into the buffer.
    virtual std::optional<Key> pollKey() = 0;
};

}  // namespace korvel::pc
