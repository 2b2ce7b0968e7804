// Key script in, screen records out.
#include "platform/host/headless.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/host/screen_record.h"
#include "platform/pc/key_script.h"

namespace korvel::host {

HeadlessRun::~HeadlessRun() {
    if (screenFile_ != nullptr) std::fclose(screenFile_);
}

bool HeadlessRun::prepare(const std::optional<std::string>& keyScript, const std::optional<std::string>& screenFile,
                          std::string& error) {
    if (keyScript) {
        std::ifstream in(*keyScript, std::ios::binary);
        if (!in.is_open()) {
            error = *keyScript + ": cannot read it: " + std::strerror(errno);
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string problem;
        if (!pc::parseKeyScript(text.str(), keys_, problem)) {
            error = *keyScript + ": " + problem;
            return false;
        }
    }
    if (screenFile) {
        screenFile_ = std::fopen(screenFile->c_str(), "wb");
        if (screenFile_ == nullptr) {
            error = *screenFile + ": cannot create it: " + std::strerror(errno);
            return false;
        }
        screenFileName_ = *screenFile;
    }
    return true;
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
