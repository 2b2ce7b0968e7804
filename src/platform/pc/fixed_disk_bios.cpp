#include "platform/pc/fixed_disk_bios.h"

#include <algorithm>
#include <array>
#include <bit>
#include <tuple>

namespace korvel::pc {

namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Defects ordered by track; a seek defect (all heads) after the cylinder's tracks.
bool byTrack(const Defect& a, const Defect& b) {
    return std::tie(a.cylinder, a.head) < std::tie(b.cylinder, b.head);
}

// Every sector a track can hold has its place in the run times.
static_assert(IMAGE_SECTOR_SLOTS < DriveTiming::RunTimes::SECTORS);

}  // namespace

Outcome<FixedDiskDrives> fixedDiskDrives(std::vector<FixedDiskDrive> drives) {
    if (drives.size() > FixedDiskBios::MAX_DRIVES) return Diagnostic{"", 0, "an AT controller serves at most two drives"};
    for (const FixedDiskDrive& drive : drives) {
        if (drive.image == nullptr) return Diagnostic{"", 0, "a fixed drive needs its image"};
    }
    return FixedDiskDrives(std::move(drives));
}

FixedDiskBios::FixedDiskBios(MemoryService& memory, Clock& clock, FixedDiskDrives drives, std::uint64_t seed)
    : memory_(memory), clock_(clock), seed_(seed) {
    for (FixedDiskDrive& drive : drives.drives()) {
        Unit& unit = units_[driveCount_++];
        std::stable_sort(drive.defects.begin(), drive.defects.end(), byTrack);
        unit.tries.assign(drive.defects.size(), 0);
        unit.timing = DriveTiming(drive.timing, drive.image->geometry().cylinders);
        unit.drive = std::move(drive);
    }
}

FixedDiskBios::Unit* FixedDiskBios::unitOf(std::uint8_t drive) {
    if (drive < FIRST_FIXED_DRIVE || drive - FIRST_FIXED_DRIVE >= static_cast<int>(driveCount_)) return nullptr;
    return &units_[drive - FIRST_FIXED_DRIVE];
}

FixedDiskBios::Unit* FixedDiskBios::accept(DiskCall& call) {
    Unit* unit = unitOf(call.drive);
    if (unit == nullptr) {
        call.status = disk_status::BAD_COMMAND;  // no such drive installed
        return nullptr;
    }
    // From here on the call is the drive's: it takes its command time, ended by log().
    timed_ = unit;
    unit->timing.begin(clock_.now());
    if (!unit->drive.responding) {
        call.status = disk_status::TIME_OUT;
        return nullptr;
    }
    return unit;
}

// The parameter table the drive's vector points at at this moment.
FixedDiskBios::Table FixedDiskBios::tableOf(std::uint8_t drive) {
    Table table;
    memory_.read(memory_.getVector(tableVector(drive - FIRST_FIXED_DRIVE)), table.bytes);
    return table;
}

std::optional<FixedDiskBios::Table> FixedDiskBios::startCall(DiskCall& call, Unit*& unit) {
    unit = accept(call);
    if (unit == nullptr) return std::nullopt;
    const Table table = tableOf(call.drive);
    unit->lastControlByte = table.control();
    call.controlByte = table.control();
    return table;
}

std::uint8_t FixedDiskBios::program(std::uint8_t drive, Unit& unit) {
    const Table table = tableOf(drive);
    unit.geometry = ControllerGeometry{true, table.sectorsPerTrack(), table.heads()};
    return disk_status::OK;
}

std::uint8_t FixedDiskBios::log(DiskCall call) {
    calls_.record(call);
    if (timed_ != nullptr) clock_.busyUntil(timed_->timing.end());
    timed_ = nullptr;
    return call.status;
}

std::uint8_t FixedDiskBios::reset(std::uint8_t drive) {
    DiskCall call{disk_function::RESET, drive};
    if (accept(call) == nullptr) return log(call);
    // Resetting the controller loses its drive parameters: the BIOS initialises every drive again.
    for (unsigned index = 0; index < driveCount_; ++index) {
        if (units_[index].drive.responding) program(biosDriveNumber(index), units_[index]);
    }
    return log(call);
}

std::uint8_t FixedDiskBios::initialiseDrive(std::uint8_t drive) {
    DiskCall call{disk_function::INITIALISE, drive};
    if (Unit* unit = accept(call)) call.status = program(drive, *unit);
    return log(call);
}

FixedDiskService::DriveParametersResult FixedDiskBios::getDriveParameters(std::uint8_t drive) {
    // Answered from the BIOS's own data: the count of installed drives, whatever drive is named.
    log(DiskCall{disk_function::PARAMETERS, drive});
    return DriveParametersResult{disk_status::OK, static_cast<std::uint8_t>(driveCount_)};
}

std::uint8_t FixedDiskBios::seek(std::uint8_t drive, DiskAddress at) {
    DiskCall call{disk_function::SEEK, drive, at.cylinder(), at.head, at.sector()};
    // The AT reports no seek errors here, even where the heads cannot reach.
    if (Unit* unit = accept(call)) unit->timing.moveTo(call.cylinder, call.head);
    return log(call);
}

std::uint8_t FixedDiskBios::testDriveReady(std::uint8_t drive) {
    DiskCall call{disk_function::READY, drive};
    accept(call);
    return log(call);
}

std::uint8_t FixedDiskBios::recalibrate(std::uint8_t drive) {
    DiskCall call{disk_function::RECALIBRATE, drive};
    if (Unit* unit = accept(call)) unit->timing.recalibrate();
    return log(call);
}

std::uint8_t FixedDiskBios::syncDrive(std::uint8_t drive) {
    Unit* unit = unitOf(drive);
    if (unit == nullptr) return disk_status::BAD_COMMAND;
    unit->drive.image->sync();
    return disk_status::OK;
}

std::uint8_t FixedDiskBios::readSectors(std::uint8_t drive, DiskAddress at, std::uint8_t count,
                                        std::span<std::uint8_t> buffer) {
    return transfer({Transfer::READ, drive, at, count}, buffer, {});
}

std::uint8_t FixedDiskBios::writeSectors(std::uint8_t drive, DiskAddress at, std::uint8_t count,
                                         std::span<const std::uint8_t> buffer) {
    return transfer({Transfer::WRITE, drive, at, count}, {}, buffer);
}

std::uint8_t FixedDiskBios::writeBackSectors(std::uint8_t drive, DiskAddress at, std::uint8_t count,
                                             std::span<const std::uint8_t> buffer) {
    const bool asRead = lastRead_ && lastRead_->drive == drive && lastRead_->at.cylinderByte == at.cylinderByte &&
                        lastRead_->at.sectorByte == at.sectorByte && lastRead_->at.head == at.head &&
                        lastRead_->count == count && lastRead_->buffer == buffer.data();
    return transfer({Transfer::WRITE, drive, at, count, asRead}, {}, buffer);
}

std::uint8_t FixedDiskBios::verifySectors(std::uint8_t drive, DiskAddress at, std::uint8_t count) {
    return transfer({Transfer::VERIFY, drive, at, count}, {}, {});
}

bool FixedDiskBios::intermittentStrikes(Unit& unit, std::size_t defect, unsigned cylinder, unsigned head,
                                        unsigned sector) {
    const std::uint64_t place = (std::uint64_t{cylinder} << 16) | (std::uint64_t{head} << 8) | sector;
    const std::uint64_t draw = mix(seed_ ^ mix(place ^ (std::uint64_t{unit.tries[defect]++} << 32)));
    const double chance = static_cast<double>(draw >> 11) * 0x1p-53;  // uniform in [0, 1)
    return chance < unit.drive.defects[defect].share;
}

const FixedDiskBios::TrackView& FixedDiskBios::viewOf(Unit& unit, unsigned cylinder, unsigned head) {
    TrackView& view = unit.view;
    if (shortcuts_ && view.known && view.cylinder == cylinder && view.head == head &&
        (!view.index || *view.format == view.formatSeen)) {
        return view;
    }
    view = TrackView{};
    view.known = true;
    view.cylinder = cylinder;
    view.head = head;
    const DiskImage& image = *unit.drive.image;
    view.index = trackIndex(image.geometry(), cylinder, head);
    if (!view.index) return view;
    view.format = &image.track(*view.index);
    // Runs take the tracks in turn: the next one's format comes into the cache while this one is
    // worked on (the image's reads and writes in between would leave it to be fetched).
    if (*view.index + 1 < image.geometry().tracks()) {
        const auto* next = reinterpret_cast<const char*>(&image.track(*view.index + 1));
        __builtin_prefetch(next);
        __builtin_prefetch(next + TrackFormat::SIZE - 1);
    }
    view.formatSeen = *view.format;
    view.dataOffset = sectorOffset(image.geometry(), cylinder, head, 1).value_or(0);
    const TrackFormat::SectorPlaces places = view.format->places(cylinder, head);
    view.positions = places.positions;
    // Most drives have no defects to look up: then nothing fails the seek and the track has none.
    if (const auto& defects = unit.drive.defects; !defects.empty()) {
        view.seekFails = std::binary_search(defects.begin(), defects.end(),
                                            Defect{static_cast<std::uint16_t>(cylinder), ALL_HEADS}, byTrack);
        const auto [first, last] = std::equal_range(defects.begin(), defects.end(),
                                                    Defect{static_cast<std::uint16_t>(cylinder), static_cast<std::uint8_t>(head)}, byTrack);
        view.firstDefect = static_cast<std::size_t>(first - defects.begin());
        view.endDefect = static_cast<std::size_t>(last - defects.begin());
    }
    if (view.seekFails || view.firstDefect != view.endDefect) return view;
    // Sectors 1 to the drive's last.
    const std::uint64_t onTrack = ((std::uint64_t{1} << image.geometry().sectorsPerTrack) - 1) << 1;
    view.clean = places.good & onTrack;
    const bool timed = unit.timedPositions &&
                       sameWords<sizeof view.positions>(unit.timedPositions->data(), view.positions.data());
    if (shortcuts_ && view.clean != 0 && !timed) {
        unit.runTimes = unit.timing.runTimes(view.positions);
        unit.timedPositions = view.positions;
    }
    return view;
}

std::size_t FixedDiskBios::cleanRun(const TrackView& track, unsigned sector, unsigned last, std::size_t most) {
    if (sector >= 64) return 0;
    const auto clean = static_cast<std::size_t>(std::countr_one(track.clean >> sector));
    return std::min({clean, std::size_t{last - sector + 1}, most});
}

std::uint8_t FixedDiskBios::sectorStatus(Unit& unit, const TrackView& track, Transfer kind, unsigned sector,
                                         bool retries) {
    // A cylinder or head the drive lacks, or a sector with no place on its tracks: no ID to find.
    if (!track.index || sector == 0 || sector > unit.drive.image->geometry().sectorsPerTrack) {
        return disk_status::RECORD_NOT_FOUND;
    }
    // A seek failure keeps the heads from the cylinder: nothing on the track is read.
    if (track.seekFails) return disk_status::SEEK_FAILED;
    const int position = track.positions[sector];
    if (position < 0) return disk_status::RECORD_NOT_FOUND;
    // A sector formatted bad reports its flag before any defect.
    if (track.format->id(static_cast<unsigned>(position)).bad()) return disk_status::BAD_SECTOR;

    const auto& defects = unit.drive.defects;
    for (std::size_t index = track.firstDefect; index < track.endDefect; ++index) {
        const Defect& defect = defects[index];
        if (!defect.wholeTrack() && defect.sector != sector) continue;
        switch (defect.kind) {
            case DefectKind::NOFORMAT:
            case DefectKind::SEEK:
                break;
            case DefectKind::ECC:
            case DefectKind::CORRECTED:
            case DefectKind::AMNF:
                // A write lays down a new data field and reads nothing back.
                if (kind != Transfer::WRITE) return defectStatus(defect);
                break;
            case DefectKind::INTERMITTENT: {
                if (kind == Transfer::WRITE) break;
                const unsigned tries = retries ? RETRY_TRIES : 1;
                bool failedEveryTry = true;
                for (unsigned attempt = 0; attempt < tries && failedEveryTry; ++attempt) {
                    failedEveryTry = intermittentStrikes(unit, index, track.cylinder, track.head, sector);
                }
                if (failedEveryTry) return defectStatus(defect);
                break;
            }
            case DefectKind::IDNF:
            case DefectKind::TIMEOUT:
            case DefectKind::STATUS:
                return defectStatus(defect);
        }
    }
    return disk_status::OK;
}

std::uint8_t FixedDiskBios::transfer(TransferCall asked, std::span<std::uint8_t> into, std::span<const std::uint8_t> from) {
    const Transfer kind = asked.kind;
    const std::uint8_t drive = asked.drive;
    const DiskAddress at = asked.at;
    const std::uint8_t count = asked.count;
    const bool writeBack = asked.writeBack;
    lastRead_.reset();
    const std::uint8_t function = kind == Transfer::READ    ? disk_function::READ
                                  : kind == Transfer::WRITE ? disk_function::WRITE
                                                            : disk_function::VERIFY;
    DiskCall call{function, drive, at.cylinder(), at.head, at.sector(), count};
    Unit* unit = nullptr;
    const auto parameters = startCall(call, unit);
    if (!parameters) return log(call);
    const Table& table = *parameters;
    call.precompensated = kind == Transfer::WRITE && call.cylinder >= table.writePrecompCylinder();
    const std::size_t bytes = std::size_t{count} * SECTOR_BYTES;
    const std::size_t bufferBytes = kind == Transfer::READ ? into.size() : from.size();
    // Nothing is moved outside the caller's buffer; no sectors is no transfer.
    if (count == 0 || (kind != Transfer::VERIFY && bufferBytes < bytes)) {
        call.status = disk_status::BAD_COMMAND;
        return log(call);
    }
    const bool retries = table.retries();
    DiskImage& image = *unit->drive.image;
    // Until the controller is programmed it takes the drive's own geometry.
    const unsigned lastSector = unit->geometry.programmed ? unit->geometry.sectorsPerTrack : image.geometry().sectorsPerTrack;
    const unsigned heads = unit->geometry.programmed ? unit->geometry.heads : image.geometry().heads;

    // Consecutive sectors lie side by side in the image: they move in one piece.
    std::uint64_t runOffset = 0;
    std::size_t runStart = 0;
    std::size_t runBytes = 0;
    // Inlined: a track's read has no call of its own to return through (measured: 1.3% of a dt).
    const auto flush = [&]() __attribute__((always_inline)) {
        if (runBytes == 0) return;
        if (kind == Transfer::READ) image.readData(runOffset, into.subspan(runStart, runBytes));
        if (kind == Transfer::WRITE && writeBack) image.writeBackData(runOffset, from.subspan(runStart, runBytes));
        if (kind == Transfer::WRITE && !writeBack) image.writeData(runOffset, from.subspan(runStart, runBytes));
        runBytes = 0;
    };

    unsigned cylinder = call.cylinder;
    unsigned head = at.head;
    unsigned sector = at.sector();
    DriveTiming& timing = unit->timing;
    // A write's controller looks for its first sector once the CPU has filled its buffer.
    if (kind == Transfer::WRITE) timing.fillBuffer();
    timing.moveTo(cylinder, head);
    const TrackView* view = &viewOf(*unit, cylinder, head);
    for (std::size_t i = 0; i < count;) {
        if (view->cylinder != cylinder || view->head != head) {
            timing.moveTo(cylinder, head);
            view = &viewOf(*unit, cylinder, head);
        }
        const TrackView& track = *view;
        // Sectors handled at this step: a run of clean ones up to the programmed last sector,
        // timed together, or one sector the controller looks at on its own.
        std::size_t run = shortcuts_ ? cleanRun(track, sector, std::max(lastSector, sector), count - i) : 0;
        if (run != 0) {
            // Reads move every sector through the CPU, writes every one before the last; verifies none.
            using Moved = DriveTiming::Moved;
            const Moved moved = kind == Transfer::VERIFY                        ? Moved::NONE
                                : kind == Transfer::READ || i + run < count ? Moved::ALL
                                                                              : Moved::ALL_BUT_LAST;
            timing.sectors(unit->runTimes, sector, sector + static_cast<unsigned>(run) - 1, moved);
        } else {
            const std::uint8_t status = sectorStatus(*unit, track, kind, sector, retries);
            if (status != disk_status::OK) {
                timing.failedSector(retries ? RETRY_TRIES : 1);
                flush();
                call.status = status;
                return log(call);
            }
            const bool moved = kind == Transfer::READ || (kind == Transfer::WRITE && i + 1 < count);
            timing.sector(static_cast<unsigned>(track.positions[sector]), moved);
            run = 1;
        }
        if (kind != Transfer::VERIFY) {
            const std::uint64_t offset = track.dataOffset + std::uint64_t{sector - 1} * SECTOR_BYTES;
            if (runBytes != 0 && runOffset + runBytes != offset) flush();
            if (runBytes == 0) {
                runOffset = offset;
                runStart = i * SECTOR_BYTES;
            }
            runBytes += run * SECTOR_BYTES;
        }
        i += run;
        sector += static_cast<unsigned>(run) - 1;
        // Past the programmed last sector the controller goes on at sector 1 of the next head.
        if (sector >= lastSector) {
            sector = 1;
            if (++head >= heads) {
                head = 0;
                ++cylinder;
            }
        } else {
            ++sector;
        }
    }
    flush();
    if (kind == Transfer::READ) lastRead_ = LastRead{drive, at, count, into.data()};
    return log(call);
}

std::uint8_t FixedDiskBios::formatTrack(std::uint8_t drive, DiskAddress at, std::uint8_t,
                                        std::span<const std::uint8_t> table) {
    DiskCall call{disk_function::FORMAT, drive, at.cylinder(), at.head, at.sector()};
    lastRead_.reset();
    Unit* unit = nullptr;
    // The interleave in AL is for XT controllers; the AT lays the sectors in the table's order.
    const auto started = startCall(call, unit);
    if (!started) return log(call);
    const Table& parameters = *started;
    call.count = parameters.sectorsPerTrack();
    call.precompensated = call.cylinder >= parameters.writePrecompCylinder();
    if (table.size() < std::size_t{parameters.sectorsPerTrack()} * FORMAT_ENTRY_BYTES) {
        call.status = disk_status::BAD_COMMAND;
        return log(call);
    }
    DiskImage& image = *unit->drive.image;
    const DiskGeometry& geometry = image.geometry();
    const unsigned cylinder = call.cylinder;
    const unsigned head = at.head;
    const TrackView& track = viewOf(*unit, cylinder, head);
    if (!track.index) {
        call.status = disk_status::RECORD_NOT_FOUND;
        return log(call);
    }
    // The CPU hands the controller the sector table; then the heads go to the track.
    unit->timing.fillBuffer();
    unit->timing.moveTo(cylinder, head);
    if (track.seekFails) {
        call.status = disk_status::SEEK_FAILED;
        return log(call);
    }
    for (std::size_t index = track.firstDefect; index < track.endDefect; ++index) {
        const Defect& defect = unit->drive.defects[index];
        const bool failsFormat = defect.kind == DefectKind::NOFORMAT ||
                                 (defect.wholeTrack() && (defect.kind == DefectKind::TIMEOUT || defect.kind == DefectKind::STATUS));
        if (failsFormat) {
            call.status = defectStatus(defect);
            return log(call);
        }
    }

    // The track holds as many sectors as fit on it, however many the table says.
    const unsigned laid = std::min<unsigned>(parameters.sectorsPerTrack(), geometry.sectorsPerTrack);
    std::array<SectorId, IMAGE_SECTOR_SLOTS> ids{};
    std::array<bool, IMAGE_SECTOR_SLOTS + 1> zeroed{};
    for (unsigned i = 0; i < laid; ++i) {
        const FormatEntry entry = formatEntry(table, i);
        ids[i] = SectorId{call.cylinder, static_cast<std::uint8_t>(head), entry.sector, entry.flag};
        if (ids[i].sector >= 1 && ids[i].sector <= geometry.sectorsPerTrack) zeroed[ids[i].sector] = true;
    }
    // Data fields written by a format hold zeros; runs of consecutive sectors are zeroed in one piece.
    for (unsigned sector = 1; sector <= geometry.sectorsPerTrack; ++sector) {
        if (!zeroed[sector]) continue;
        unsigned end = sector;
        while (end + 1 <= geometry.sectorsPerTrack && zeroed[end + 1]) ++end;
        image.zeroData(*sectorOffset(geometry, cylinder, head, sector), std::uint64_t{end - sector + 1} * SECTOR_BYTES);
        sector = end;
    }
    image.setTrack(*track.index, TrackFormat::formatted(std::span(ids).first(laid)));
    unit->timing.format();
    return log(call);
}

}  // namespace korvel::pc
