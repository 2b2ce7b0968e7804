// The order that keeps a track from coming back torn: a changed track's record may reach the
// format log only once the data its change wrote (the zeros of its format) is on the medium. Each
// record moves through three states, in the order the records came: waiting for its data to be
// written, written but not yet synced, lasting (may be logged). Nothing here allocates but a new
// record, so that a stop signal's handler can ask what may be logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel::host {

class FormatRecordOrder {
public:
    // A track changed; its record waits for the data held back up to `dataEnd`.
    void changed(std::uint32_t track, std::uint64_t dataEnd) { pending_.push_back({track, dataEnd}); }
    // Data went out to the file (not yet to the medium).
    void dataWritten() noexcept { unsynced_ = true; }
    // The data held back is written up to `upTo`; `everything` when nothing is held back any more.
    void writtenUpTo(std::uint64_t upTo, bool everything = false) noexcept {
        if (everything) {
            written_ = pending_.size();
        } else {
            while (written_ < pending_.size() && pending_[written_].dataEnd <= upTo) ++written_;
        }
        if (!unsynced_) lasting_ = written_;
    }
    // Everything written so far is on the medium.
    void dataSynced() noexcept {
        unsynced_ = false;
        lasting_ = written_;
    }
    // The first `count` records, lasting ones, are in the log.
    void logged(std::size_t count) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        written_ -= count;
        lasting_ -= count;
    }
    // Every record is in a snapshot, whatever state it was in.
    void loggedAll() {
        pending_.clear();
        written_ = lasting_ = 0;
    }

    bool dataUnsynced() const noexcept { return unsynced_; }
    std::size_t waiting() const noexcept { return pending_.size(); }
    std::size_t lasting() const noexcept { return lasting_; }
    std::uint32_t track(std::size_t index) const noexcept { return pending_[index].track; }

private:
    struct Pending {
        std::uint32_t track;
        std::uint64_t dataEnd;
    };
    std::vector<Pending> pending_;
    std::size_t written_ = 0;  // the first this many have their data written
    std::size_t lasting_ = 0;  // the first this many have it synced
    bool unsynced_ = false;
};

}  // namespace korvel::host
