// Keys read from a pseudo-terminal: whole sequences, several keys in one read, a lone Escape,
// and polls that find nothing.
#include "platform/host/terminal_keys.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/pc/key_names.h"
#include "support/pseudo_terminal.h"

namespace korvel::host {
namespace {

struct Rig {
    Rig() {
        ::setenv("TERM", "xterm-256color", 1);
        const auto outcome = screen.start(video, pty.terminal(), guard);
        started = static_cast<bool>(outcome);
        EXPECT_TRUE(started) << outcome.problem().text();
        pty.takeOutput();
    }
    PseudoTerminal pty;
    TerminalRestoreGuard guard{pty.terminal()};
    pc::VideoAdapter video{pc::AdapterKind::COLOUR};
    TerminalScreen screen;
    TerminalKeys keys{pty.terminal(), screen};
    bool started = false;
};

TEST(TerminalKeys, WaitingGivesEachKeyOfWhatWasTyped) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    const struct {
        std::string typed;
        std::vector<std::string> keys;
    } cases[] = {
        {"\x1b[A", {"UP"}},
        {"\x1bOP\x1b[1;2Q", {"F1", "S-F2"}},
        {"\r\x7f\x08", {"RET", "BS", "BS"}},
        {"\x1b", {"ESC"}},  // alone: the Escape key once the short delay has passed
        {"\x1bt\x1b", {"ALT-T", "ESC"}},
        {"\x1b[99~\x1b[6~", {"PGDN"}},  // a sequence the PC has no key for is passed over
    };
    for (const auto& c : cases) {
        rig.pty.type(c.typed);
        for (const auto& name : c.keys) {
            rig.pty.takeOutput();  // the flush before each wait
            EXPECT_TRUE(rig.keys.waitForKey() == *pc::keyByName(name)) << "typed " << c.typed.size() << " bytes, "
                                                                       << "expected " << name;
        }
        EXPECT_FALSE(rig.keys.pollKey()) << "nothing left after " << c.keys.back();
    }
}

TEST(TerminalKeys, PollingFindsTypedKeysAndNothingElse) {
    Rig rig;
    ASSERT_TRUE(rig.started);
    EXPECT_FALSE(rig.keys.pollKey());
    rig.pty.type(" ");
    std::optional<Key> found;
    for (int tries = 0; tries < 1000 && !found; ++tries) {
        found = rig.keys.pollKey();
        if (!found) ::usleep(1000);
    }
    EXPECT_TRUE(found == *pc::keyByName("SPACE"));
    EXPECT_FALSE(rig.keys.pollKey());
}

}  // namespace
}  // namespace korvel::host
