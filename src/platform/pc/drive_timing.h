// A period AT fixed disk and its controller in time: what each interrupt 13h call costs.
//
// - The spindle turns at its rpm; where it stands follows the machine's time, so the rotational
//   position at which a command starts decides how long it waits for its sector. A track holds
//   17 sector slots, sector IDs in the order the format laid them; sector slot p passes under
//   the head from p/17 of a revolution after the index.
// - A command first costs the BIOS's and the controller's command time; then the heads move to
//   the command's cylinder (a seek by distance, and its settle) or switch to its head.
// - Each sector waits for its slot and takes one slot to pass. A read then moves it through the
//   CPU (interrupt and REP INSW); a write moves each sector before it is written. The controller
//   buffers one sector, so a sector whose slot comes while the CPU is still moving the last one
//   waits a whole revolution: an interleave too tight for the machine costs a revolution a sector.
//   A verify moves nothing to the host.
// - A sector the controller cannot read costs a revolution a try.
// - A format waits for the index and holds the track for the controller's format revolutions.
// - Recalibrate seeks to cylinder 0; park and seek commands cost their seeks.
// Gaps: no head or cylinder skew (period formats had none); the controller's search for an ID
// that is not on the track is taken as one revolution a try, like any other failing sector; a
// drive that does not answer, or a time-out defect, costs the command time, not the BIOS's wait
// for its time-out.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/fixed_disk.h"

namespace korvel::pc {

// The model's parameters, as the machine description names them; times in microseconds.
struct DriveTimingParameters {
    std::uint32_t spindleRpm = 3600;
    std::uint32_t seekTrackToTrack = 10000;  // step motion of one cylinder
    std::uint32_t seekAverage = 50000;       // over a third of the stroke: the mean random seek
    std::uint32_t seekFullStroke = 135000;   // from the first cylinder to the last
    std::uint32_t seekSettle = 15000;        // after each motion, before the IDs can be read
    std::uint32_t headSwitch = 2200;         // from selecting another head to reading its IDs
    std::uint32_t commandTime = 200;         // the BIOS and the controller for each command
    std::uint32_t sectorTransfer = 300;      // one sector through the CPU: interrupt and REP INSW/OUTSW
    std::uint32_t formatRevolutions = 5;     // the controller's format command, from the index
    friend constexpr bool operator==(const DriveTimingParameters&, const DriveTimingParameters&) = default;
};

// Sector slots on a track of the model: the AT's sectors per track.
inline constexpr unsigned TIMING_SECTOR_SLOTS = MAX_SECTORS_PER_TRACK;

class DriveTiming {
public:
    // `cylinders`: the drive's stroke, over which its seek profile is laid.
    DriveTiming(const DriveTimingParameters& parameters = {}, unsigned cylinders = 1);

    // A command begins at `now` (microseconds of the machine's time): its command time.
    void begin(std::uint64_t now);
    // The heads go to the cylinder (a seek) or to the head (a switch); nothing when they are there.
    void moveTo(unsigned cylinder, unsigned head);
    // Recalibrate: a seek back to cylinder 0.
    void recalibrate();
    // A write's first sector, moved through the CPU before the controller looks for its slot.
    void fillBuffer();
    // One sector at rotational position `position`: wait for its slot and pass it; `moved`
    // when it then goes through the CPU (every sector of a read; a write's but its last).
    void sector(unsigned position, bool moved);
    // What runs of a track's sectors cost after their first: sums over the sectors in the order the
    // calls take them (by sector number), worked out once for a track.
    struct RunTimes {
        static constexpr std::size_t SECTORS = TIMING_SECTOR_SLOTS + 1;  // sector numbers 0 to 17
        std::array<std::uint8_t, SECTORS> slot{};
        std::array<std::uint64_t, SECTORS> moved{};  // up to each sector from the first, every one moved
        std::array<std::uint64_t, SECTORS> still{};  // and none moved
    };
    // `positions`: the rotational position of each sector number (those not on the track, -1, are
    // never part of a run).
    RunTimes runTimes(std::span<const std::int8_t> positions) const;
    // Which sectors of a run go through the CPU.
    enum class Moved : std::uint8_t { NONE, ALL, ALL_BUT_LAST };
    // Sectors `first` to `last` of a track one after another: the same time as one sector() call each.
    void sectors(const RunTimes& track, unsigned first, unsigned last, Moved moved);
    // A sector the controller tried and could not read or find: a revolution each try.
    void failedSector(unsigned tries);
    // A format: wait for the index, then the format revolutions.
    void format();
    // The machine's time (microseconds) when the command ends.
    std::uint64_t end() const;

    // The time of a seek over `distance` cylinders, settle included; 0 for none (nanoseconds).
    std::uint64_t seekNanoseconds(unsigned distance) const;
    std::uint64_t revolutionNanoseconds() const { return revolution_; }

private:
    // Each on a time and a spindle angle the caller holds (the command's own, or copies of them
    // kept in registers over a run of sectors).
    void pass(std::uint64_t& at, std::uint64_t& angle, std::uint64_t nanoseconds) const;
    void waitFor(std::uint64_t& at, std::uint64_t& angle, std::uint64_t target) const;
    void passSector(std::uint64_t& at, std::uint64_t& angle, unsigned position, bool moved) const;
    void pass(std::uint64_t nanoseconds);

    DriveTimingParameters parameters_;
    unsigned cylinders_;
    std::uint64_t revolution_;
    std::array<std::uint64_t, TIMING_SECTOR_SLOTS + 1> slotStart_{};  // from the index; the last is the revolution
    // Where the spindle stands after a sector in a slot, [moved][slot]: the same whatever it
    // waited for; and the time the next sector takes from there, wait and pass,
    // [moved][slot][next slot].
    std::array<std::array<std::uint64_t, TIMING_SECTOR_SLOTS>, 2> angleAfter_{};
    std::array<std::array<std::array<std::uint64_t, TIMING_SECTOR_SLOTS>, TIMING_SECTOR_SLOTS>, 2> next_{};
    unsigned cylinder_ = 0;
    unsigned head_ = 0;
    std::uint64_t at_ = 0;     // nanoseconds of the machine's time within the command
    std::uint64_t angle_ = 0;  // at_ within the revolution: where the spindle stands
};

}  // namespace korvel::pc
