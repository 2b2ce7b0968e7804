// Keys from a key script: typed keys handed out when the program waits, BREAK keys that a
// poll finds waiting, snapshots of the screen at a wait or at a counted poll, and the end of the
// program when the script is used up while the program waits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/pc/key_source.h"

namespace korvel::pc {

// The key that a BREAK puts in the buffer: a blank, which stops a run and is flushed with it.
inline constexpr Key BREAK_KEY{0x20, 0x39};

class ScriptedKeys : public KeySource {
public:
    void addKey(Key key);
    void addText(std::string_view text);  // one key per character
    // The screen is recorded when the program next waits for a key: what the user sees before
    // typing the next key. Polls look past it, so a BREAK behind it still stops a run.
    void addSnapshot();
    // The screen is recorded by the n-th poll counted from when the script reaches it (n >= 1),
    // a picture of a run in progress; a wait that comes before then records it instead.
    void addPollSnapshot(unsigned n);
    // A key first seen by the n-th poll counted from when the script reaches it (n >= 1); a wait
    // that comes before then takes it as the next key.
    void addBreak(unsigned n = 1);

    void setSnapshotHandler(std::function<void()> handler);
    // Called when the program waits for a key and the script is used up; waitForKey then throws
    // ProgramExit{3}.
    void setExhaustedHandler(std::function<void()> handler);

    Key waitForKey() override;
    std::optional<Key> pollKey() override;

    bool exhausted() const;

    // Records the snapshots the script has reached, as a wait does; the program's end calls it too,
    // so that a SNAP after the last key the program read still gives its record.
    void takeSnapshots();

private:
    enum class Kind : std::uint8_t { KEY, SNAPSHOT, POLL_SNAPSHOT, BREAK };
    struct Item {
        Kind kind;
        Key key;
        unsigned pollsLeft;  // BREAK, POLL_SNAPSHOT: polls still to come before the one that acts
    };

    void snapshot();

    std::deque<Item> items_;
    std::function<void()> snapshotHandler_;
    std::function<void()> exhaustedHandler_;
};

}  // namespace korvel::pc
