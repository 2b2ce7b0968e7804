#include "platform/pc/scripted_keys.h"

#include <algorithm>
#include <utility>

#include "platform/pc/key_names.h"
#include "platform/pc/program_exit.h"

namespace korvel::pc {

namespace {

unsigned pollsBefore(unsigned n) { return n > 0 ? n - 1 : 0; }

}  // namespace

void ScriptedKeys::addKey(Key key) { items_.push_back(Item{Kind::KEY, key, 0}); }

void ScriptedKeys::addText(std::string_view text) {
    for (const char c : text) addKey(keyForCharacter(static_cast<std::uint8_t>(c)));
}

void ScriptedKeys::addSnapshot() { items_.push_back(Item{Kind::SNAPSHOT, Key{}, 0}); }

void ScriptedKeys::addPollSnapshot(unsigned n) { items_.push_back(Item{Kind::POLL_SNAPSHOT, Key{}, pollsBefore(n)}); }

void ScriptedKeys::addBreak(unsigned n) { items_.push_back(Item{Kind::BREAK, BREAK_KEY, pollsBefore(n)}); }

void ScriptedKeys::setSnapshotHandler(std::function<void()> handler) { snapshotHandler_ = std::move(handler); }

void ScriptedKeys::setExhaustedHandler(std::function<void()> handler) { exhaustedHandler_ = std::move(handler); }

void ScriptedKeys::snapshot() {
    if (snapshotHandler_) snapshotHandler_();
}

void ScriptedKeys::takeSnapshots() {
    while (!items_.empty() && (items_.front().kind == Kind::SNAPSHOT || items_.front().kind == Kind::POLL_SNAPSHOT)) {
        items_.pop_front();
        snapshot();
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
    // What a run's poll before every track meets most: a typed key next, or nothing.
    if (items_.empty() || items_.front().kind == Kind::KEY) return std::nullopt;
    // SNAPs wait for the next wait; the poll acts on the first item behind them.
    const auto next =
        std::find_if(items_.begin(), items_.end(), [](const Item& item) { return item.kind != Kind::SNAPSHOT; });
    if (next == items_.end() || next->kind == Kind::KEY) return std::nullopt;  // typed keys wait for a wait
    if (next->pollsLeft > 0) {
        --next->pollsLeft;
        return std::nullopt;
    }
    const Item due = *next;
    items_.erase(next);
    if (due.kind == Kind::POLL_SNAPSHOT) {
        snapshot();
        return std::nullopt;
    }
    return due.key;
}

bool ScriptedKeys::exhausted() const { return items_.empty(); }

}  // namespace korvel::pc
