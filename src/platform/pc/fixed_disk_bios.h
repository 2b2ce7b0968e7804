// The AT BIOS fixed-disk service (interrupt 13h) and the controller behind it, over one or two
// drive images with their physical defects.
//
// - A drive number at or above the installed drives gives 01h from every function but 08h, which
//   reports the count in DL; an installed drive that does not respond times out with 80h.
// - 09h (and 00h, which re-initialises every drive) programs the controller's sectors per track and
//   heads from the table vector 41h (drive 80h) or 46h (drive 81h) points at at that moment; a
//   transfer that runs past the programmed last sector goes on at sector 1 of the next head.
// - Read, write, verify and format read that table at each call: control byte bit 7 turns the
//   controller's retries off, bit 6 its ECC retries; the precompensation cylinder is noted.
// - A sector: a cylinder or head the drive lacks, an unformatted track or an ID not on the track
//   gives 04h; a seek defect 40h before the track is read; a sector formatted bad 0Ah before any
//   other defect; then the track's and the sector's defects. Data-field faults (ecc, corrected,
//   amnf, intermittent) show on reads and verifies, not on writes.
// - Intermittent faults fail a share of tries, drawn from the machine's seed, the sector and its
//   try count; with both retry kinds on a sector is tried up to RETRY_TRIES times.
// - Format lays down the table's sectors per track (at most the drive's) from the 2-byte entries,
//   zeroes their data fields, and fails only for a seek defect, a noformat track, or a whole-track
//   time-out or status defect.
// - Seek and recalibrate report no seek errors, as on the AT.
// - syncDrive makes the drive image write what it held back, and sync it.
// - writeBackSectors right after a read of the same sectors into the same buffer writes through
//   DiskImage::writeBackData, so that the image may skip bytes it holds; otherwise it is a write.
// - Verify checks IDs, flags and defects only: it reads no data.
// - Every call on an installed drive takes the time its drive's timing model gives it, and the
//   machine's clock is busy until it ends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/fixed_disk.h"
#include "platform/memory.h"
#include "platform/pc/clock.h"
#include "platform/pc/defect_list.h"
#include "platform/pc/disk_call_log.h"
#include "platform/pc/disk_image.h"
#include "platform/pc/drive_timing.h"
#include "platform/outcome.h"

namespace korvel::pc {

// One installed drive as the machine wires it to the controller.
struct FixedDiskDrive {
    DiskImage* image = nullptr;
    DefectList defects;
    bool responding = true;
    DriveTimingParameters timing;
};

// The drives of one controller, 80h then 81h: at most two, each with its image. Only
// fixedDiskDrives makes them, so that no controller is built over a drive it cannot serve.
class FixedDiskDrives {
public:
    std::vector<FixedDiskDrive>& drives() { return drives_; }

private:
    explicit FixedDiskDrives(std::vector<FixedDiskDrive> drives) : drives_(std::move(drives)) {}
    friend Outcome<FixedDiskDrives> fixedDiskDrives(std::vector<FixedDiskDrive> drives);

    std::vector<FixedDiskDrive> drives_;
};

// The drives, or what keeps a controller from serving them.
Outcome<FixedDiskDrives> fixedDiskDrives(std::vector<FixedDiskDrive> drives);

// What 09h last programmed into the controller for a drive.
struct ControllerGeometry {
    bool programmed = false;
    std::uint8_t sectorsPerTrack = 0;
    std::uint8_t heads = 0;
    friend constexpr bool operator==(ControllerGeometry, ControllerGeometry) = default;
};

class FixedDiskBios : public FixedDiskService {
public:
    static constexpr unsigned MAX_DRIVES = 2;
    // Tries of one sector while the controller retries (the first try included).
    static constexpr unsigned RETRY_TRIES = 8;

    // Drives 80h and 81h in order; `memory` holds the vectors and tables; `clock` is the machine's
    // time, which the drives' work moves on.
    FixedDiskBios(MemoryService& memory, Clock& clock, FixedDiskDrives drives, std::uint64_t seed);

    std::uint8_t reset(std::uint8_t drive) override;
    std::uint8_t readSectors(std::uint8_t drive, DiskAddress at, std::uint8_t count,
                             std::span<std::uint8_t> buffer) override;
    std::uint8_t writeSectors(std::uint8_t drive, DiskAddress at, std::uint8_t count,
                              std::span<const std::uint8_t> buffer) override;
    std::uint8_t writeBackSectors(std::uint8_t drive, DiskAddress at, std::uint8_t count,
                                  std::span<const std::uint8_t> buffer) override;
    std::uint8_t verifySectors(std::uint8_t drive, DiskAddress at, std::uint8_t count) override;
    std::uint8_t formatTrack(std::uint8_t drive, DiskAddress at, std::uint8_t interleave,
                             std::span<const std::uint8_t> table) override;
    DriveParametersResult getDriveParameters(std::uint8_t drive) override;
    std::uint8_t initialiseDrive(std::uint8_t drive) override;
    std::uint8_t seek(std::uint8_t drive, DiskAddress at) override;
    std::uint8_t testDriveReady(std::uint8_t drive) override;
    std::uint8_t recalibrate(std::uint8_t drive) override;
    // Syncs the drive's image; takes no time of the machine and is not logged, the AT having no
    // such command.
    std::uint8_t syncDrive(std::uint8_t drive) override;

    // What tests look at, by drive index (0 for 80h, 1 for 81h).
    unsigned installedDrives() const { return driveCount_; }
    ControllerGeometry controllerGeometry(unsigned index) const { return units_[index].geometry; }
    // The control byte the drive's table held at its last transfer or format call.
    std::uint8_t lastControlByte(unsigned index) const { return units_[index].lastControlByte; }
    const DiskCallLog& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // Off: each call works out its tracks afresh and looks at and times every sector on its own,
    // the way the shortcuts (the last track's view kept, runs of clean sectors taken together)
    // stand for; tests compare the two.
    void takeShortcuts(bool on) { shortcuts_ = on; }

private:
    // What the controller finds on one track, worked out once for all the sectors of a call on it.
    struct TrackView {
        bool known = false;  // worked out at all
        unsigned cylinder = 0;
        unsigned head = 0;
        std::optional<std::uint32_t> index;     // nullopt: a cylinder or head the drive lacks
        std::uint64_t dataOffset = 0;           // where sector 1's slot lies in the image
        bool seekFails = false;
        const TrackFormat* format = nullptr;
        TrackFormat formatSeen;                 // the format it was worked out from
        std::array<std::int8_t, 64> positions;  // sector number -> rotational position, or -1
        std::size_t firstDefect = 0;            // the track's defects in the sorted list
        std::size_t endDefect = 0;
        // Bit s: sector s is found, not formatted bad and free of defects, so every transfer of
        // it succeeds whatever the kind and the retries.
        std::uint64_t clean = 0;
    };
    struct Unit {
        FixedDiskDrive drive;
        std::vector<std::uint32_t> tries;  // per defect: the tries it has seen (intermittent faults)
        ControllerGeometry geometry;
        std::uint8_t lastControlByte = 0;
        DriveTiming timing;
        TrackView view;  // of the track last called on
        // The run times of the last track with clean sectors, and where its sectors lie: tracks
        // laid out alike (a drive formatted at one interleave) share them.
        DriveTiming::RunTimes runTimes;
        std::optional<std::array<std::int8_t, 64>> timedPositions;
    };
    enum class Transfer : std::uint8_t { READ, WRITE, VERIFY };
    using Table = FixedDiskParameterTable;

    Unit* unitOf(std::uint8_t drive);
    // The call's drive when it takes the call (its command time begins); else nothing, with the
    // refusal in the call's status: every function but 08h begins here.
    Unit* accept(DiskCall& call);
    Table tableOf(std::uint8_t drive);
    // The refusal of the call's drive into `call`, or its table: how transfers and formats begin.
    std::optional<Table> startCall(DiskCall& call, Unit*& unit);
    std::uint8_t program(std::uint8_t drive, Unit& unit);
    // What a read, write or verify call asks, as one small value: so few arguments that the calls
    // hand over to transfer() outright, and a track's read has one call fewer to return through
    // (measured: 2.5% of a dt).
    struct TransferCall {
        Transfer kind;
        std::uint8_t drive;
        DiskAddress at;
        std::uint8_t count;
        bool writeBack = false;  // a write of what the last call read into the same buffer (writeBackSectors)
    };
    std::uint8_t transfer(TransferCall asked, std::span<std::uint8_t> into, std::span<const std::uint8_t> from);
    // The unit's view of a track, worked out again unless it is the one it holds and its format
    // is still the same (the drive's defects never change).
    const TrackView& viewOf(Unit& unit, unsigned cylinder, unsigned head);
    // How many sectors from `sector` (at most `most`, none past `last`) are clean on the track.
    static std::size_t cleanRun(const TrackView& track, unsigned sector, unsigned last, std::size_t most);
    std::uint8_t sectorStatus(Unit& unit, const TrackView& track, Transfer kind, unsigned sector, bool retries);
    bool intermittentStrikes(Unit& unit, std::size_t defect, unsigned cylinder, unsigned head, unsigned sector);
    std::uint8_t log(DiskCall call);

    MemoryService& memory_;
    Clock& clock_;
    std::array<Unit, MAX_DRIVES> units_{};
    Unit* timed_ = nullptr;  // the drive whose command log() ends
    unsigned driveCount_ = 0;
    std::uint64_t seed_;
    DiskCallLog calls_;
    bool shortcuts_ = true;
    // The last transfer or format call when it was a read that succeeded: what it read into where.
    struct LastRead {
        std::uint8_t drive = 0;
        DiskAddress at;
        std::uint8_t count = 0;
        const std::uint8_t* buffer = nullptr;
    };
    std::optional<LastRead> lastRead_;
};

}  // namespace korvel::pc
