// Runs of clean sectors, which the controller looks at and times together, against the same calls
// taken a sector at a time and each track worked out afresh: on every drive and call of the
// tables both give the same status, the same data in the buffer and the image, and the same time
// on the machine's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/pc/memory_map.h"
#include "support/test_machine.h"

namespace korvel {
namespace {

using pc::Defect;
using pc::DefectKind;

constexpr std::uint8_t DRIVE0 = 0x80;
constexpr pc::DiskGeometry GEOMETRY{5, 3, 17};
constexpr std::size_t MOST_SECTORS = 60;

// A drive as its maker formatted it, then changed by `prepare` (on each machine alike).
struct DriveCase {
    const char* name;
    unsigned interleave;
    pc::DefectList defects;
    std::function<void(TestMachine&)> prepare;
};

enum class Kind { READ, WRITE, VERIFY, FORMAT };

struct CallCase {
    Kind kind;
    unsigned cylinder, head, sector, count;
    std::uint64_t idle;  // microseconds the machine waits before the call: where the spindle stands
};

// Track (1, 1) laid down with these IDs in rotational order.
std::function<void(TestMachine&)> track11(std::vector<pc::SectorId> ids) {
    return [ids](TestMachine& m) { m.disk(0).setTrack(*pc::trackIndex(GEOMETRY, 1, 1), pc::TrackFormat::formatted(ids)); };
}

// Points vector 41h at a table of the program's own and programs the controller from it.
std::function<void(TestMachine&)> programmed(std::uint8_t control, std::uint8_t heads, std::uint8_t sectors) {
    // One table serves both machines; it lives as long as the case.
    auto table = std::make_shared<std::array<std::uint8_t, 16>>(pc::driveTypeTableBytes({306, heads, 0xFFFF, 305, control, sectors}));
    return [table](TestMachine& m) {
        m.platform().memory.setVector(DRIVE_0_TABLE_VECTOR, m.platform().memory.mapProgramData(*table));
        m.platform().disk.initialiseDrive(DRIVE0);
    };
}

std::vector<pc::SectorId> interleaved(unsigned interleave, std::uint8_t badSector = 0) {
    const auto order = interleaveOrder(17, interleave);
    std::vector<pc::SectorId> ids;
    for (unsigned i = 0; i < 17; ++i) {
        ids.push_back({1, 1, order[i], order[i] == badSector ? format_flag::BAD : format_flag::GOOD});
    }
    return ids;
}

std::uint8_t call(TestMachine& m, const CallCase& c, std::vector<std::uint8_t>& buffer) {
    const DiskAddress at = DiskAddress::of(static_cast<std::uint16_t>(c.cylinder), static_cast<std::uint8_t>(c.head),
                                           static_cast<std::uint8_t>(c.sector));
    const auto count = static_cast<std::uint8_t>(c.count);
    FixedDiskService& disk = m.platform().disk;
    switch (c.kind) {
        case Kind::READ: return disk.readSectors(DRIVE0, at, count, buffer);
        case Kind::WRITE: return disk.writeSectors(DRIVE0, at, count, buffer);
        case Kind::VERIFY: return disk.verifySectors(DRIVE0, at, count);
        case Kind::FORMAT: break;
    }
    // The track laid down again at interleave 2, sector `count` flagged bad.
    std::array<std::uint8_t, 34> table{};
    const auto order = interleaveOrder(17, 2);
    for (std::size_t i = 0; i < 17; ++i) {
        table[2 * i] = order[i] == c.count ? format_flag::BAD : format_flag::GOOD;
        table[2 * i + 1] = order[i];
    }
    return disk.formatTrack(DRIVE0, at, 2, table);
}

TEST(FixedDiskSectorRuns, GiveWhatTheSectorsOneByOneGive) {
    // Interleave 3 lays sectors 1 7 13 2 8 14 3 9 15 4 10 16 5 11 17 6 12 down in this order.
    std::vector<pc::SectorId> irregular = interleaved(3);
    irregular[2].sector = 4;     // sector 4 twice (the first one counts), 13 missing
    irregular[3].sector = 18;    // one past the drive's sectors, 2 missing
    irregular[5].cylinder = 2;   // an ID of another cylinder: 14 is not found here
    irregular[8].head = 0;       // and one of another head: 15
    irregular.pop_back();        // 16 IDs laid down: 12 missing
    const DriveCase drives[] = {
        {"interleave 1", 1, {}, [](TestMachine&) {}},
        {"interleave 3", 3, {}, [](TestMachine&) {}},
        {"interleave 5", 5, {}, [](TestMachine&) {}},
        {"a sector formatted bad", 3, {}, track11(interleaved(3, 9))},
        {"an irregular format", 2, {}, track11(irregular)},
        {"a track never formatted", 3, {}, [](TestMachine& m) { m.disk(0).setTrack(*pc::trackIndex(GEOMETRY, 1, 2), {}); }},
        {"defects, retries on",
         3,
         {{1, 1, 5, DefectKind::ECC},
          {1, 0, pc::WHOLE_TRACK, DefectKind::INTERMITTENT, 0, 0.5},
          {2, 0, 3, DefectKind::CORRECTED},
          {3, pc::ALL_HEADS, 0, DefectKind::SEEK},
          {0, 2, 12, DefectKind::AMNF}},
         [](TestMachine&) {}},
        {"defects, retries off",
         1,
         {{1, 0, pc::WHOLE_TRACK, DefectKind::INTERMITTENT, 0, 0.5}, {1, 2, 6, DefectKind::IDNF}},
         programmed(0xC0, 3, 17)},
        {"programmed for 10 sectors and 2 heads", 3, {}, programmed(0x00, 2, 10)},
        {"programmed for 4 heads", 1, {}, programmed(0x00, 4, 17)},
    };
    const CallCase calls[] = {
        {Kind::READ, 1, 0, 1, 17, 0},        {Kind::WRITE, 1, 0, 1, 17, 1234},   {Kind::VERIFY, 1, 0, 1, 17, 5000},
        {Kind::READ, 1, 1, 5, 5, 777},       {Kind::READ, 1, 1, 14, 8, 16000},   {Kind::WRITE, 1, 1, 9, 20, 3},
        {Kind::VERIFY, 1, 2, 1, 40, 9999},   {Kind::READ, 1, 1, 17, 1, 400},     {Kind::WRITE, 1, 1, 0, 3, 0},
        {Kind::VERIFY, 1, 1, 18, 2, 60},     {Kind::READ, 0, 2, 10, 60, 12345},  {Kind::WRITE, 3, 0, 1, 17, 8000},
        {Kind::READ, 4, 2, 16, 4, 100},      {Kind::WRITE, 1, 0, 11, 30, 2500},  {Kind::VERIFY, 1, 0, 1, 17, 0},
        {Kind::WRITE, 1, 1, 1, 1, 15000},    {Kind::READ, 1, 2, 3, 17, 333},     {Kind::VERIFY, 2, 0, 1, 17, 44},
        // Formats change a track between calls on it.
        {Kind::READ, 1, 1, 1, 17, 0},        {Kind::FORMAT, 1, 1, 0, 4, 10},     {Kind::READ, 1, 1, 1, 17, 0},
        {Kind::FORMAT, 1, 1, 0, 18, 70},     {Kind::WRITE, 1, 1, 2, 17, 5},      {Kind::VERIFY, 1, 1, 1, 17, 900},
    };
    std::size_t succeeded = 0, failed = 0;
    for (const DriveCase& drive : drives) {
        SCOPED_TRACE(drive.name);
        TestMachineOptions options;
        options.drives[0] = TestDrive{GEOMETRY, 1, drive.interleave, drive.defects, true, {}};
        TestMachine runs(options);
        TestMachine single(options);
        single.disks().takeShortcuts(false);
        for (TestMachine* m : {&runs, &single}) {
            auto image = m->disk(0).data();
            for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 131 + i / 509);
            drive.prepare(*m);
        }
        for (std::size_t index = 0; index < std::size(calls); ++index) {
            const CallCase& c = calls[index];
            SCOPED_TRACE(testing::Message() << "call " << index);
            std::vector<std::uint8_t> inRuns(MOST_SECTORS * 512), inSingles(MOST_SECTORS * 512);
            for (std::size_t i = 0; i < inRuns.size(); ++i) inRuns[i] = inSingles[i] = static_cast<std::uint8_t>(i * 7 + index);
            runs.clock().busyUntil(runs.clock().now() + c.idle);
            single.clock().busyUntil(single.clock().now() + c.idle);
            const std::uint8_t status = call(runs, c, inRuns);
            EXPECT_EQ(status, call(single, c, inSingles));
            ++(status == disk_status::OK ? succeeded : failed);
            EXPECT_EQ(runs.clock().now(), single.clock().now());
            EXPECT_TRUE(inRuns == inSingles);
            EXPECT_TRUE(std::ranges::equal(runs.disk(0).data(), single.disk(0).data()));
        }
    }
    // The tables hold whole transfers as well as ones that stop at a failing sector.
    EXPECT_GT(succeeded, 60u);
    EXPECT_GT(failed, 30u);
}

}  // namespace
}  // namespace korvel
