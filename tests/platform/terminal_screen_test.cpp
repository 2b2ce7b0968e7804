// The renderer on a pseudo-terminal: what each flush sends for page 0 and the cursor.
#include "platform/host/terminal_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace korvel::host {
namespace {

// A pseudo-terminal whose output is collected as it comes.
class CollectedTerminal {
public:
    CollectedTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        reader_ = std::thread([this] {
            char buffer[4096];
            pollfd watched{master_, POLLIN, 0};
            while (!stop_) {
                if (::poll(&watched, 1, 10) <= 0) continue;
                const ssize_t count = ::read(master_, buffer, sizeof buffer);
                if (count <= 0) break;
                const std::lock_guard lock(mutex_);
                collected_.append(buffer, static_cast<std::size_t>(count));
            }
        });
    }
    ~CollectedTerminal() {
        stop_ = true;
        reader_.join();
        ::close(terminal_);
        ::close(master_);
    }
    int terminal() const { return terminal_; }

    // Everything written since the last call: a mark written behind it shows when it has all come.
    std::string takeOutput() {
        static constexpr std::string_view MARK = "<end of output>";
        [[maybe_unused]] const ssize_t written = ::write(terminal_, MARK.data(), MARK.size());
        for (;;) {
            {
                const std::lock_guard lock(mutex_);
                const std::size_t at = collected_.find(MARK);
                if (at != std::string::npos) {
                    std::string output = collected_.substr(0, at);
                    collected_.erase(0, at + MARK.size());
                    return output;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    int master_ = -1;
    int terminal_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string collected_;
    std::thread reader_;
};

struct Rig {
    explicit Rig(pc::AdapterKind adapter) : video(adapter) {
        ::setenv("TERM", "xterm-256color", 1);
        std::string error;
        started = screen.start(video, pty.terminal(), guard, error);
        EXPECT_TRUE(started) << error;
    }
    void put(unsigned row, unsigned column, std::uint8_t character, std::uint8_t attribute) {
        video.storeWord(video.segment(), static_cast<std::uint16_t>(2 * (row * 80 + column)),
                        static_cast<std::uint16_t>(attribute << 8 | character));
    }
    std::string flushed() {
        screen.flush();
        return pty.takeOutput();
    }

    CollectedTerminal pty;
    TerminalRestoreGuard guard{pty.terminal()};
    pc::VideoAdapter video;
    TerminalScreen screen;
    bool started = false;
};

TEST(TerminalScreen, OnlyChangedCellsAreSentInTheirColours) {
    Rig rig(pc::AdapterKind::COLOUR);
    ASSERT_TRUE(rig.started);
    const std::string first = rig.pty.takeOutput();
    EXPECT_NE(first.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";

    for (unsigned i = 0; i < 6; ++i) rig.put(3, 20 + i, static_cast<std::uint8_t>("KORVEL"[i]), 0x71);
    rig.put(5, 0, 0xC9, 0x1E);  // a box corner, yellow on blue
    const std::string frame = rig.flushed();
    EXPECT_NE(frame.find("\x1b[4;21H"), std::string::npos) << frame;  // row 3, column 20
    EXPECT_NE(frame.find("\x1b[34m\x1b[47mKORVEL"), std::string::npos) << frame;
    EXPECT_NE(frame.find("\x1b[93m\x1b[44m\u2554"), std::string::npos) << frame;
    EXPECT_EQ(frame.find("\x1b[2;1H"), std::string::npos) << "an unchanged row is not sent: " << frame;

    EXPECT_EQ(rig.flushed(), "") << "nothing changed, nothing sent";

    rig.put(3, 22, 'X', 0x71);
    const std::string one = rig.flushed();
    EXPECT_TRUE(one.starts_with("\x1b[4;23H")) << one;
    EXPECT_NE(one.find("\x1b[34m\x1b[47mX"), std::string::npos) << one;
    EXPECT_EQ(one.find("KOR"), std::string::npos) << one;
    EXPECT_LT(one.size(), 40u) << one;
}

TEST(TerminalScreen, CursorFollowsTheBiosCursorAndHidesWhenParked) {
    Rig rig(pc::AdapterKind::COLOUR);
    ASSERT_TRUE(rig.started);
    rig.pty.takeOutput();
    rig.video.setCursor(0, CursorPosition{10, 15});
    const std::string placed = rig.flushed();
    EXPECT_NE(placed.find("\x1b[11;16H"), std::string::npos) << placed;
    rig.video.setCursor(0, CursorPosition{25, 28});
    const std::string parked = rig.flushed();
    EXPECT_NE(parked.find("\x1b[?25l"), std::string::npos) << parked;
    rig.video.setCursor(0, CursorPosition{24, 0});
    const std::string back = rig.flushed();
    EXPECT_NE(back.find("\x1b[?25h"), std::string::npos) << back;
    EXPECT_NE(back.find("\x1b[25;1H"), std::string::npos) << back;
}

TEST(TerminalScreen, MonochromeAttributesAsUnderlineReverseBoldAndBlink) {
    Rig rig(pc::AdapterKind::MONOCHROME);
    ASSERT_TRUE(rig.started);
    rig.pty.takeOutput();
    const struct {
        std::uint8_t attribute;
        std::string rendition;
    } cases[] = {
        {0x01, "\x1b[4m"}, {0x70, "\x1b[7m"}, {0x0F, "\x1b[1m"}, {0x87, "\x1b[5m"},
    };
    for (const auto& c : cases) {
        rig.put(0, 0, 'M', c.attribute);
        const std::string frame = rig.flushed();
        EXPECT_NE(frame.find(c.rendition + "M"), std::string::npos) << std::hex << unsigned{c.attribute} << ": " << frame;
        EXPECT_EQ(frame.find("\x1b[3"), std::string::npos) << "no colours on monochrome: " << frame;
    }
    rig.put(0, 0, 'M', 0x00);  // black on black shows nothing
    const std::string hidden = rig.flushed();
    EXPECT_EQ(hidden.find('M'), std::string::npos) << hidden;
}

}  // namespace
}  // namespace korvel::host
