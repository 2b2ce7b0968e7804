// The interleaved sector table handed to the format-track service, and a track formatted with it.
#include <gtest/gtest.h>

#include <numeric>

#include "drive/drive_rig.h"
#include "drive/format_sector_table.h"
#include "drive/parameter_tables.h"
#include "platform/pc/disk_format_summary.h"

namespace korvel::testing {
namespace {

using Order = std::vector<std::uint8_t>;

Order inTurn(unsigned count) {
    Order order(count);
    std::iota(order.begin(), order.end(), std::uint8_t{1});
    return order;
}

// One requested sector count and interleave with the layout they must give. The count may be out
// of range: 40 and 0 are both expected to give a 17-sector layout.
struct TableCase {
    std::uint16_t sectors;
    std::uint16_t interleave;
    Order order;  // the sector numbers of the first entries; the rest of the 17 hold 0
};

// Checks all entries of the table, not only those in use: past the end of the order the sector
// number must be 0, while the flag must still be the given one.
void expectTable(const FormatSectorTable& table, const Order& order, std::uint8_t flag) {
    for (std::size_t entry = 0; entry < FORMAT_TABLE_ENTRIES; ++entry) {
        SCOPED_TRACE(::testing::Message() << "entry " << entry);
        EXPECT_EQ(table.sectorNumber(entry), entry < order.size() ? order[entry] : 0);
        EXPECT_EQ(table.flag(entry), flag);
    }
}

// The expected orders place each sector one interleave further on, wrapping at the sector count
// and moving to the next free entry when the place is taken. For 17 sectors at 3, sector 6 is at
// entry 15 and sector 7 wraps to entry 1. For 6 at 3, sector 3 would return to entry 0, which
// holds sector 1, so it goes to entry 1.
TEST(FormatSectorTable, SectorsInInterleaveOrder) {
    const Order order17by2{1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7, 16, 8, 17, 9};
    const std::vector<TableCase> cases{
        {17, 2, order17by2},
        {17, 3, {1, 7, 13, 2, 8, 14, 3, 9, 15, 4, 10, 16, 5, 11, 17, 6, 12}},
        {16, 2, {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16}},
        {17, 1, inTurn(17)},
        {5, 4, {1, 5, 4, 3, 2}},
        {6, 3, {1, 3, 5, 2, 4, 6}},
        {1, 1, {1}},
        // Values no screen accepts, from a parameter file or a command.
        {17, 0, inTurn(17)},
        {17, 17, inTurn(17)},
        {17, 40, inTurn(17)},
        {40, 2, order17by2},
        {0, 2, order17by2},  // no AT drive has 0: it counts as the AT's 17
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sectors << " sectors, interleave " << c.interleave);
        DriveRig rig;
        rig.p.drive.parameters.setSectorsPerTrack(c.sectors);
        rig.p.drive.parameters.setInterleave(c.interleave);
        // Filled with a value no entry should keep, so that anything the builder fails to write
        // shows up, such as entries 5 to 16 of a 5-sector table.
        rig.p.drive.formatSectorTable.bytes.fill(0xEE);
        buildFormatSectorTable(rig.p.drive);
        expectTable(rig.p.drive.formatSectorTable, c.order, format_flag::GOOD);
    }
}

// With 16 sectors the seventeenth entry is unused, yet it must carry the bad flag too.
TEST(FormatSectorTable, AllSectorsBadFlagsEveryEntryAndLeavesTheSharedTableAlone) {
    DriveRig rig;
    rig.p.drive.parameters.setSectorsPerTrack(16);
    rig.p.drive.parameters.setInterleave(2);
    buildFormatSectorTable(rig.p.drive);
    // A copy by value, to compare with the shared table after the all-bad one has been made.
    const FormatSectorTable shared = rig.p.drive.formatSectorTable;
    expectTable(allBadSectorTable(rig.p.drive.parameters), {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16},
                format_flag::BAD);
    EXPECT_EQ(rig.p.drive.formatSectorTable.bytes, shared.bytes);
}

TEST(FormatSectorTable, TheControllerLaysTheTrackOutInTheTablesOrder) {
    DriveRig rig;
    rig.start();
    rig.p.drive.parameters.setInterleave(3);
    buildFormatSectorTable(rig.p.drive);
    // Entry 4 holds sector 8 at this interleave. The bad mark must therefore turn up at position 4
    // of the track, not at sector 4.
    rig.p.drive.formatSectorTable.setFlag(4, format_flag::BAD);
    useActiveTables(rig.p);
    ASSERT_EQ(rig.platform.disk.formatTrack(0x80, DiskAddress::of(7, 1), 3, rig.p.drive.formatSectorTable.bytes),
              0x00);
    useRomTables(rig.p);
    const pc::TrackFormat& track = rig.tm.track(0, 7, 1);
    ASSERT_EQ(track.sectorCount(), 17u);
    const Order order{1, 7, 13, 2, 8, 14, 3, 9, 15, 4, 10, 16, 5, 11, 17, 6, 12};
    for (unsigned position = 0; position < 17; ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(track.id(position).sector, order[position]);
        EXPECT_EQ(track.id(position).bad(), position == 4);
    }
}

// What the program lays down through the BIOS is the order the emulation formats a new drive with,
// and the interleave `korvel-machine show` finds in it: sectors in turn at interleave 0 and at or
// above the sector count.
TEST(FormatSectorTable, TheProgramTheFactoryFormatAndShowAgreeOnEveryInterleave) {
    DriveRig rig;
    rig.start();
    // Each pair of values formats a cylinder of its own: 17 sector counts by 21 interleaves use
    // cylinders 0 to 356.
    std::uint16_t cylinder = 0;
    for (std::uint16_t sectors = 1; sectors <= 17; ++sectors) {
        for (std::uint16_t interleave = 0; interleave <= 20; ++interleave, ++cylinder) {
            SCOPED_TRACE(::testing::Message() << sectors << " sectors, interleave " << interleave);
            rig.p.drive.parameters.setSectorsPerTrack(sectors);
            rig.p.drive.parameters.setInterleave(interleave);
            makeParametersActive(rig.p);
            buildFormatSectorTable(rig.p.drive);
            useActiveTables(rig.p);
            // The third argument stays 0 in every round, so the interleave found on the track has
            // to come from the table.
            ASSERT_EQ(rig.platform.disk.formatTrack(0x80, DiskAddress::of(cylinder, 0), 0,
                                                    rig.p.drive.formatSectorTable.bytes),
                      0x00);
            useRomTables(rig.p);
            const pc::TrackFormat& laid = rig.tm.track(0, cylinder, 0);
            EXPECT_EQ(laid, pc::TrackFormat::interleaved(cylinder, 0, sectors, interleave));
            // With 5 sectors, interleave 3 reads back as 3, while 0 and 5 to 20 read back as 1.
            EXPECT_EQ(pc::interleaveOf(laid), interleave == 0 || interleave >= sectors ? 1 : interleave);
        }
    }
}

}  // namespace
}  // namespace korvel::testing
