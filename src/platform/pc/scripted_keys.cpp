#include "platform/pc/scripted_keys.h"

#include <utility>

#include "platform/pc/key_names.h"
#include "platform/pc/program_exit.h"

namespace korvel::pc {

void ScriptedKeys::addKey(Key key) { items_.push_back(Item{Kind::KEY, key, 0}); }

void ScriptedKeys::addText(std::string_view text) {
    for (const char c : text) addKey(keyForCharacter(static_cast<std::uint8_t>(c)));
}

void ScriptedKeys::addSnapshot() { items_.push_back(Item{Kind::SNAPSHOT, Key{}, 0}); }

void ScriptedKeys::addBreak(unsigned n) { items_.push_back(Item{Kind::BREAK, BREAK_KEY, n > 0 ? n - 1 : 0}); }

void ScriptedKeys::setSnapshotHandler(std::function<void()> handler) { snapshotHandler_ = std::move(handler); }

void ScriptedKeys::setExhaustedHandler(std::function<void()> handler) { exhaustedHandler_ = std::move(handler); }

void ScriptedKeys::takeSnapshots() {
    while (!items_.empty() && items_.front().kind == Kind::SNAPSHOT) {
        items_.pop_front();
        if (snapshotHandler_) snapshotHandler_();
    }
}

Key ScriptedKeys::waitForKey() {
    takeSnapshots();
    if (items_.empty()) {
        if (exhaustedHandler_) exhaustedHandler_();
        throw ProgramExit{3};
    }
    // A wait takes the next key of the script, a BREAK that no poll has seen yet included.
    const Key key = items_.front().key;
    items_.pop_front();
    return key;
}

std::optional<Key> ScriptedKeys::pollKey() {
    takeSnapshots();
    if (items_.empty() || items_.front().kind != Kind::BREAK) return std::nullopt;  // typed keys wait for a wait
    Item& pending = items_.front();
    if (pending.pollsLeft > 0) {
        --pending.pollsLeft;
        return std::nullopt;
    }
    const Key key = pending.key;
    items_.pop_front();
    return key;
}

bool ScriptedKeys::exhausted() const { return items_.empty(); }

}  // namespace korvel::pc
