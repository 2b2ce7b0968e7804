// Keys typed at the terminal, as the BIOS would report them.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/host/coarse_clock.h"
#include "platform/host/key_decoder.h"
#include "platform/host/terminal_screen.h"
#include "platform/pc/key_source.h"

namespace korvel::host {

class TerminalKeys : public pc::KeySource {
public:
    // How long an Escape waits for the rest of a sequence before it counts as the Escape key.
    static constexpr std::chrono::milliseconds ESCAPE_DELAY{50};
    // The least time between two looks at the terminal from pollKey: a run polls before every
    // track, far more often than anyone types.
    static constexpr std::chrono::milliseconds POLL_INTERVAL{1};

    TerminalKeys(int fd, TerminalScreen& screen);

    // Flushes the screen, then waits; keys typed while the terminal is too small are dropped.
    Key waitForKey() override;
    // Looks at what has arrived without waiting, asking the terminal at most once per
    // POLL_INTERVAL (timed by the coarse clock, so about every few milliseconds); it draws
    // nothing (the frames of work go out as the host clock tells the screen).
    std::optional<Key> pollKey() override;

private:
    enum class Readiness { NOTHING, INPUT, RESIZE };
    Readiness waitForInput(int timeoutMilliseconds);
    void readInput();
    std::optional<Key> decodePending(InputEnd end);
    bool escapeDelayPassed(std::chrono::steady_clock::time_point now) const;

    int fd_;
    TerminalScreen& screen_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingLength_ = 0;
    std::chrono::steady_clock::time_point pendingSince_{};
    CoarseClock::time_point lastLook_{};  // pollKey's last read of the terminal
};

}  // namespace korvel::host
