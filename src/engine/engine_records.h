// The shared records of the format and surface-test engine: the kind and state of a run, the
// list of tracks found bad, the elapsed clock and the buffer one track is read into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "data/data_records.h"
#include "engine/run_kinds.h"

namespace korvel {

// What the track loop does with each track.
enum class RunPhase : std::uint8_t {
    PHASE_TEST = 0,            // format and test passes
    PHASE_MARK_FORMATTED = 1,  // a marking pass in place of the test passes
    PHASE_MARK_TESTED = 2,     // a marking pass after the last test pass
};

// A run stops when its list of bad tracks holds this many entries.
inline constexpr std::uint16_t MAX_ERROR_TRACKS = 70;
// The elapsed time is shown again after this many cylinders of test passes.
inline constexpr std::uint8_t ELAPSED_UPDATE_CYLINDERS = 20;

// The state of the one run in progress.
struct TestRun {
    TestKind kind = TestKind::NON_DEST_VERIFY;  // preset by the command file while commandMode is set
    RunPhase phase = RunPhase::PHASE_TEST;
    std::uint16_t formatPass = 0;       // format passes completed
    std::uint16_t verifyPass = 0;       // test passes completed since the last format pass
    std::uint16_t cylinder = 0;         // the current track
    std::uint8_t head = 0;
    std::uint16_t errorTrackCount = 0;  // entries in the ErrorTrackList
    std::uint8_t lastStatus = 0;        // shown in the ERR CODE field; kept from run to run
    bool clockRunning = false;          // the time of day must be put back at the end
    std::uint8_t cylindersSinceUpdate = 0;
    bool abortedByKey = false;          // a key stopped the run; read by the command file
};

// The tracks the current or last run treats as bad, in the layout of the bad-track list (900
// bytes: 70 slots of head, CR LF, cylinder, CR LF, then 130 more bytes). Saved as an .ELG file.
using ErrorTrackList = TrackListImage;
static_assert(sizeof(ErrorTrackList) == TRACK_LIST_BYTES);

// Empty at start-up: the end mark in byte 0, every other byte 0.
constexpr ErrorTrackList emptyErrorTrackList() {
    ErrorTrackList list{};
    list[0] = LIST_END_MARK;
    return list;
}

// The elapsed time of a timed run, measured on the DOS clock set to zero at its start.
struct ElapsedClock {
    std::uint8_t savedHours = 0;  // the time of day at the start (hundredths are not kept)
    std::uint8_t savedMinutes = 0;
    std::uint8_t savedSeconds = 0;
    std::uint8_t days = 0;            // midnights the zeroed clock has passed
    std::uint16_t lastHours = 0;      // the hours read at the previous update
    std::uint16_t elapsedHours = 0;   // days included
    std::uint8_t elapsedMinutes = 0;  // 0-59
    std::uint8_t elapsedHundredths = 0;  // seconds as hundredths of a minute, 0-98
};

// Room for one whole track (at most 17 sectors of 512 bytes): the read of the read/write test
// lands here and is written back from here.
inline constexpr std::size_t TRACK_BUFFER_BYTES = 10000;
using TrackBuffer = std::array<std::uint8_t, TRACK_BUFFER_BYTES>;

// The retry switches as they were before the format pass now running.
struct SavedRetrySettings {
    std::uint8_t retriesDisabled = 0;
    std::uint8_t eccRetriesDisabled = 0;
};

struct EngineRecords {
    TestRun run;
    ErrorTrackList errorTrackList = emptyErrorTrackList();
    ElapsedClock elapsedClock;
    SavedRetrySettings savedRetrySettings;
    alignas(64) TrackBuffer trackBuffer{};
};

}  // namespace korvel
