// A run without a terminal: keys from a key script, screens recorded to a file at each SNAP,
// when the script runs out and when the program ends.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/outcome.h"
#include "platform/pc/scripted_keys.h"
#include "platform/pc/video_adapter.h"

namespace korvel::host {

class HeadlessRun {
public:
    HeadlessRun() = default;
    ~HeadlessRun();
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    // Reads the key script into keys() and creates the screen file (each when given); when either
    // cannot be used, a message naming the file (and the line of a bad token).
    Outcome<Done> prepare(const std::optional<std::string>& keyScript, const std::optional<std::string>& screenFile);

    pc::ScriptedKeys& keys() { return keys_; }

    // From now on SNAP and the end of the script record `video`'s page 0 and cursor.
    void watch(const pc::VideoAdapter& video);

    // The program has ended: records the last screen, unless the script's end has just done so.
    void finish();

private:
    void record();

    pc::ScriptedKeys keys_;
    const pc::VideoAdapter* video_ = nullptr;
    std::FILE* screenFile_ = nullptr;
    std::string screenFileName_;
    bool endRecorded_ = false;
    bool writeFailed_ = false;
};

}  // namespace korvel::host
