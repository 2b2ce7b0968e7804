/*
 * Advances a running time in nanoseconds, and the spindle's angle with it, through the steps of
 * one disk command. The constructor works out where the slots begin and what it costs to go from
 * one slot to another; runTimes() sums those costs for a track, so that sectors() can charge a
 * whole run at once. A command opens with begin(), charges its moves and sectors, and is read with
 * end(); the cylinder and head carry over to the next command. The angle stays below one
 * revolution, which the wait arithmetic relies on.
 */
#include "platform/pc/drive_timing.h"

#include <algorithm>

namespace korvel::pc {

namespace {

constexpr std::uint64_t NANOSECONDS_PER_MICROSECOND = 1000;
constexpr std::uint64_t NANOSECONDS_PER_MINUTE = 60'000'000'000;

// Widened before the product: in 32 bits, times above 4,294,967 microseconds would wrap.
std::uint64_t nanoseconds(std::uint32_t microseconds) { return std::uint64_t{microseconds} * NANOSECONDS_PER_MICROSECOND; }

// The motion's time between two points of the profile, in a straight line.
std::uint64_t between(std::uint64_t fromTime, std::uint64_t toTime, unsigned from, unsigned to, unsigned distance) {
    if (to <= from) return toTime;
    // Signed, because the profile may fall as well as rise, as when the average is set below the
    // track-to-track time.
    const auto span = static_cast<std::int64_t>(toTime) - static_cast<std::int64_t>(fromTime);
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(fromTime) +
                                      span * static_cast<std::int64_t>(distance - from) / static_cast<std::int64_t>(to - from));
}

}  // namespace

DriveTiming::DriveTiming(const DriveTimingParameters& parameters, unsigned cylinders)
    : parameters_(parameters),
      cylinders_(cylinders),
      revolution_(NANOSECONDS_PER_MINUTE / std::max<std::uint32_t>(parameters.spindleRpm, 1)) {
    // Each boundary is rounded from the whole revolution, so rounding errors do not add up and the
    // last entry is exactly one revolution.
    for (unsigned slot = 0; slot <= TIMING_SECTOR_SLOTS; ++slot) slotStart_[slot] = slot * revolution_ / TIMING_SECTOR_SLOTS;
    for (const bool moved : {false, true}) {
        for (unsigned slot = 0; slot < TIMING_SECTOR_SLOTS; ++slot) {
            std::uint64_t at = 0;
            std::uint64_t& angle = angleAfter_[moved][slot];
            passSector(at, angle, slot, moved);
            for (unsigned next = 0; next < TIMING_SECTOR_SLOTS; ++next) {
                std::uint64_t nextAngle = angle;
                // Adds to an entry that starts at zero. The next sector is passed as not moved
                // even in the moved table; runTimes() adds its transfer.
                passSector(next_[moved][slot][next], nextAngle, next, false);
            }
        }
    }
}

void DriveTiming::begin(std::uint64_t now) {
    at_ = now * NANOSECONDS_PER_MICROSECOND;
    // The rotational position is the machine's time within the revolution.
    angle_ = at_ % revolution_;
    pass(nanoseconds(parameters_.commandTime));
}

void DriveTiming::pass(std::uint64_t& at, std::uint64_t& angle, std::uint64_t time) const {
    at += time;
    angle = time < revolution_ ? angle + time : (angle + time) % revolution_;
    // Both terms are below a revolution on the short path, so one subtraction is enough.
    if (angle >= revolution_) angle -= revolution_;
}

void DriveTiming::pass(std::uint64_t time) { pass(at_, angle_, time); }

std::uint64_t DriveTiming::seekNanoseconds(unsigned distance) const {
    if (distance == 0) return 0;
    // The profile: track-to-track at one cylinder, the average at a third of the stroke, the
    // full stroke at the last cylinder; straight lines between them. A one-cylinder step stays
    // track-to-track on a stroke so short that a third of it is one cylinder.
    const unsigned stroke = std::max(cylinders_, 2u) - 1;
    const unsigned third = std::max(stroke / 3, 1u);
    const std::uint64_t trackToTrack = nanoseconds(parameters_.seekTrackToTrack);
    const std::uint64_t average = nanoseconds(parameters_.seekAverage);
    const std::uint64_t full = nanoseconds(parameters_.seekFullStroke);
    // A distance beyond the stroke costs the same as the full stroke.
    const unsigned reach = std::min(distance, stroke);
    // With the default times and 615 cylinders, the stroke is 614 and a third is 204: 100
    // cylinders take 10 ms + 40 ms * 99 / 203, about 29.5 ms, before the settle.
    const std::uint64_t motion = reach == 1       ? trackToTrack
                                 : reach <= third ? between(trackToTrack, average, 1, third, reach)
                                                  : between(average, full, third, stroke, reach);
    return motion + nanoseconds(parameters_.seekSettle);
}

void DriveTiming::moveTo(unsigned cylinder, unsigned head) {
    if (cylinder != cylinder_) {
        // The head is selected while the arm moves.
        pass(seekNanoseconds(cylinder > cylinder_ ? cylinder - cylinder_ : cylinder_ - cylinder));
    } else if (head != head_) {
        pass(nanoseconds(parameters_.headSwitch));
    }
    cylinder_ = cylinder;
    head_ = head;
}

// Keeping the current head means no head switch is charged when the arm is already at cylinder 0.
void DriveTiming::recalibrate() { moveTo(0, head_); }

void DriveTiming::fillBuffer() { pass(nanoseconds(parameters_.sectorTransfer)); }

void DriveTiming::waitFor(std::uint64_t& at, std::uint64_t& angle, std::uint64_t target) const {
    // A slot just missed costs nearly a revolution. At 3600 rpm, a 300 us transfer after slot 0
    // overruns the start of slot 1 by 300,000 ns, so the wait is 16,366,666 ns.
    at += target >= angle ? target - angle : target + revolution_ - angle;
    angle = target;
}

void DriveTiming::passSector(std::uint64_t& at, std::uint64_t& angle, unsigned position, bool moved) const {
    const unsigned slot = position % TIMING_SECTOR_SLOTS;
    waitFor(at, angle, slotStart_[slot]);
    at += slotStart_[slot + 1] - slotStart_[slot];
    // The end of the last slot is the index again, stored as 0 to keep the angle below a
    // revolution.
    angle = slot + 1 < TIMING_SECTOR_SLOTS ? slotStart_[slot + 1] : 0;
    if (moved) pass(at, angle, nanoseconds(parameters_.sectorTransfer));
}

void DriveTiming::sector(unsigned position, bool moved) { passSector(at_, angle_, position, moved); }

DriveTiming::RunTimes DriveTiming::runTimes(std::span<const std::int8_t> positions) const {
    RunTimes times;
    const std::uint64_t transfer = nanoseconds(parameters_.sectorTransfer);
    const std::size_t sectors = std::min(RunTimes::SECTORS, positions.size());
    unsigned before = 0;
    std::uint64_t moved = 0;
    std::uint64_t still = 0;
    for (std::size_t sector = 1; sector < sectors; ++sector) {
        // A position of -1 becomes slot 0, a valid index. What it adds to the sums cancels out
        // when sectors() subtracts two sums of a run that leaves it out.
        const auto slot = static_cast<unsigned>(positions[sector]) % TIMING_SECTOR_SLOTS;
        moved += next_[true][before][slot] + transfer;
        still += next_[false][before][slot];
        times.slot[sector] = static_cast<std::uint8_t>(slot);
        times.moved[sector] = moved;
        times.still[sector] = still;
        before = slot;
    }
    return times;
}

void DriveTiming::sectors(const RunTimes& track, unsigned first, unsigned last, Moved moved) {
    const bool lastMoved = moved == Moved::ALL;
    // The first sector waits from wherever the spindle stands; each later one from where the one
    // before it left the spindle, which the sums hold.
    passSector(at_, angle_, track.slot[first], first == last ? lastMoved : moved != Moved::NONE);
    if (first == last) return;
    if (moved == Moved::NONE) {
        at_ += track.still[last] - track.still[first];
    } else {
        // The difference covers the sectors after the first, each with its transfer; for sectors 3
        // to 5 that is 4 and 5. The last one's transfer comes off when it is not moved.
        at_ += track.moved[last] - track.moved[first] - (lastMoved ? 0 : nanoseconds(parameters_.sectorTransfer));
    }
    angle_ = angleAfter_[lastMoved][track.slot[last]];
}

// Whole revolutions bring the spindle back to the same angle, so only the time changes.
void DriveTiming::failedSector(unsigned tries) { at_ += std::uint64_t{tries} * revolution_; }

void DriveTiming::format() {
    waitFor(at_, angle_, 0);  // the index
    at_ += std::uint64_t{parameters_.formatRevolutions} * revolution_;
}

std::uint64_t DriveTiming::end() const {
    // Rounds up, so 1,000,001 ns ends at 1001 us and the command is not reported finished early.
    return (at_ + NANOSECONDS_PER_MICROSECOND - 1) / NANOSECONDS_PER_MICROSECOND;
}

}  // namespace korvel::pc
