// Key script in, screen records out.
#include "platform/host/headless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/host/screen_record.h"
#include "platform/pc/key_script.h"

namespace korvel::host {

namespace {

// A key script of more than this is refused: an endless source (/dev/zero) or a huge file would
// otherwise be read until memory runs out.
constexpr std::size_t LONGEST_KEY_SCRIPT = 4 << 20;

// The script's text, from a regular file or a pipe (a directory or a device is refused), at most
// LONGEST_KEY_SCRIPT bytes.
Outcome<std::string> readKeyScript(const std::string& path) {
    const auto unreadable = [&](int error) {
        return Diagnostic{"", 0, path + ": cannot read it: " + std::strerror(error), error};
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unreadable(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode))) {
        ::close(fd);
        return Diagnostic{"", 0, path + ": a key script is a file or a pipe, and this is neither"};
    }
    std::string text;
    std::array<char, 65536> chunk{};
    while (text.size() <= LONGEST_KEY_SCRIPT) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return unreadable(error);
        }
        if (got == 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (text.size() > LONGEST_KEY_SCRIPT) {
        return Diagnostic{"", 0, path + ": longer than the " + std::to_string(LONGEST_KEY_SCRIPT >> 20) + " MB a key script may hold"};
    }
    return text;
}

}  // namespace

HeadlessRun::~HeadlessRun() {
    if (screenFile_ != nullptr) std::fclose(screenFile_);
}

Outcome<Done> HeadlessRun::prepare(const std::optional<std::string>& keyScript,
                                   const std::optional<std::string>& screenFile) {
    if (keyScript) {
        const std::string text = KORVEL_TRY(readKeyScript(*keyScript));
        if (const auto parsed = pc::parseKeyScript(text, keys_); !parsed) {
            return Diagnostic{*keyScript, 0, parsed.problem().problem};
        }
    }
    if (screenFile) {
        screenFile_ = std::fopen(screenFile->c_str(), "wb");
        if (screenFile_ == nullptr) return Diagnostic{*screenFile, 0, std::string("cannot create it: ") + std::strerror(errno)};
        screenFileName_ = *screenFile;
    }
    return Done{};
}

void HeadlessRun::watch(const pc::VideoAdapter& video) {
    video_ = &video;
    keys_.setSnapshotHandler([this] { record(); });
    keys_.setExhaustedHandler([this] {
        record();
        endRecorded_ = true;
    });
}

void HeadlessRun::finish() {
    if (endRecorded_) return;
    keys_.takeSnapshots();  // a SNAP after the last key the program read still gives its record
    record();
    endRecorded_ = true;
}

void HeadlessRun::record() {
    if (screenFile_ == nullptr || video_ == nullptr) return;
    const std::string text = formatScreenRecord(recordScreen(video_->page0(), video_->cursor()));
    // Each record reaches the file at once, so that a run that is stopped leaves what it saw.
    if (std::fwrite(text.data(), 1, text.size(), screenFile_) != text.size() || std::fflush(screenFile_) != 0) {
        if (!writeFailed_) std::fprintf(stderr, "korvel: cannot write %s\n", screenFileName_.c_str());
        writeFailed_ = true;
    }
}

}  // namespace korvel::host
