// The bad-track list image: emptying, counting (with the cut at a blank entry and the bounds of
// an image without an end mark), appending up to the 70th entry, and the list display.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "data/bad_track_list.h"
#include "data/data_rig.h"
#include "data/track_list_display.h"

namespace korvel::testing {
namespace {

// Pads a head to its two-byte field with blanks on the right: "3" becomes "3 ". The text may have
// at most two characters, as the copy has no bound of its own.
std::array<std::uint8_t, 2> head(std::string_view text) {
    std::array<std::uint8_t, 2> field{' ', ' '};
    std::copy(text.begin(), text.end(), field.begin());
    return field;
}

// Works like head for the five-byte cylinder field, so "120" gets two blanks behind it; five
// characters are the most it can take.
std::array<std::uint8_t, 5> cylinder(std::string_view text) {
    std::array<std::uint8_t, 5> field{' ', ' ', ' ', ' ', ' '};
    std::copy(text.begin(), text.end(), field.begin());
    return field;
}

// A slot's fields are the leading digits of bytes 0-3 and of bytes 4-10, whatever follows them.
TEST(BadTrackList, ASlotIsReadAsTheLeadingDigitsOfItsTwoFields) {
    struct Case {
        std::string_view slot;  // 11 bytes
        std::uint16_t head;
        std::size_t headDigits;
        std::uint16_t cylinder;
        std::size_t cylinderDigits;
    };
    // The digit count tells a field without digits from a real 0, since both have the value 0. In
    // "1234567890" the cylinder part is "567890"; its last digit would make 567890, above 65535,
    // so 56789 with 5 digits remains. In the same way 70000 ends as 7000 with 4 digits.
    const Case cases[] = {
        {"3 \r\n120  \r\n", 3, 1, 120, 3},
        {"12\r\n65535\r\n", 12, 2, 65535, 5},
        {"1234567890\n", 1234, 4, 56789, 5},   // the head stops at byte 3, the cylinder at 10
        {"  \r\n7    \r\n", 0, 0, 7, 1},
        {"5 \r\n70000\r\n", 5, 1, 7000, 4},  // a digit that would pass 65535 is not taken
        {"9x\r\n   \r\n  ", 9, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "slot \"" << c.slot << "\"");
        // Ends the test before the copy below if a slot text is not exactly 11 bytes, so the copy
        // stays inside the array.
        ASSERT_EQ(c.slot.size(), BadTrackEntry::BYTES);
        std::array<std::uint8_t, BadTrackEntry::BYTES> bytes{};
        std::copy(c.slot.begin(), c.slot.end(), bytes.begin());
        const TrackSlotFields fields = readTrackSlot(bytes);
        EXPECT_EQ(fields.head.value, c.head);
        EXPECT_EQ(fields.head.stop, c.headDigits);
        EXPECT_EQ(fields.cylinder.value, c.cylinder);
        EXPECT_EQ(fields.cylinder.stop, c.cylinderDigits);
    }
}

TEST(BadTrackList, ClearingLeavesTheEmptyImage) {
    DataRig rig;
    rig.setEntries({{"3", "120"}, {"1", "7"}});
    // Byte 850 lies behind the 70 slots, which end at byte 769, so clearing must rewrite the rest
    // of the image too.
    rig.p.data.badTrackList()[850] = 'x';
    clearBadTrackList(rig.p.data);

    std::string expected(900, ' ');
    // Each 11-byte slot is two head bytes, CR LF, five cylinder bytes, CR LF. Slot 1, for example,
    // has its line ends at bytes 13 and 20.
    for (std::size_t slot = 0; slot < 70; ++slot) {
        expected.replace(slot * 11 + 2, 2, "\r\n");
        expected.replace(slot * 11 + 9, 2, "\r\n");
    }
    expected.replace(898, 2, "\r\n");
    // The end mark takes the place of the first head byte of slot 0, so an empty list has its mark
    // at byte 0.
    expected[0] = '\xFF';
    EXPECT_EQ(rig.list(), expected);
}

TEST(BadTrackList, CountStopsAtTheMarkABlankHeadOrSeventy) {
    struct Case {
        const char* name;
        std::function<void(BadTrackList)> fill;
        std::uint16_t count;
        std::optional<std::size_t> markAt;  // where the count leaves an end mark
    };
    // The list is passed by value, yet the writes reach the rig's image: it is a view of the bytes
    // and not a copy.
    const auto entries = [](std::size_t n, BadTrackList list) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::string slot = entryBytes("1", std::to_string(i));
            std::copy(slot.begin(), slot.end(), list.begin() + i * 11);
        }
    };
    // A slot ends the list only if both head bytes are blank; " 4" still counts. The count then
    // writes the mark there itself, at byte 22 for slot 2. With 'A' everywhere nothing ends the
    // list, so the count stops at 70 and writes no mark.
    const Case cases[] = {
        {"empty list", [](BadTrackList) {}, 0, 0},
        {"two entries and a mark", [&](BadTrackList l) { entries(2, l); l[22] = 0xFF; }, 2, 22},
        {"third slot with a blank head", [&](BadTrackList l) { entries(2, l); l[22] = ' '; l[23] = ' '; }, 2, 22},
        {"blank head in slot 0", [](BadTrackList l) { l[0] = ' '; l[1] = ' '; }, 0, 0},
        {"one blank head byte is no blank entry", [&](BadTrackList l) { entries(1, l); l[11] = ' '; l[12] = '4'; l[22] = 0xFF; }, 2, 22},
        {"seventy entries, mark in byte 770", [&](BadTrackList l) { entries(70, l); l[770] = 0xFF; }, 70, 770},
        {"no end mark anywhere", [](BadTrackList l) { std::fill(l.begin(), l.end(), 'A'); }, 70, std::nullopt},
        {"every byte FFh", [](BadTrackList l) { std::fill(l.begin(), l.end(), 0xFF); }, 0, 0},
    };
    for (const Case& c : cases) {
        DataRig rig;
        // A count that no case expects, so a stored result left unwritten would be noticed.
        rig.p.data.badTrackCount = 99;
        c.fill(rig.p.data.badTrackList());
        const std::string before = rig.list();
        EXPECT_EQ(countBadTracks(rig.p.data), c.count) << c.name;
        EXPECT_EQ(rig.p.data.badTrackCount, c.count) << c.name;
        // Apart from the mark, counting may not change a byte: entries behind a blank one stay in
        // the image.
        std::string expected = before;
        if (c.markAt) expected[*c.markAt] = '\xFF';
        EXPECT_EQ(rig.list(), expected) << c.name;
    }
}

TEST(BadTrackList, AppendingWritesTheSlotAndMovesTheMarkUpToSeventy) {
    DataRig rig;
    appendBadTrack(rig.p.data, head("3"), cylinder("120"));
    EXPECT_EQ(rig.slot(0), std::string("3 \r\n120  \r\n", 11));
    EXPECT_EQ(rig.list()[11], '\xFF');
    EXPECT_EQ(rig.p.data.badTrackCount, 1);

    // Adds 69 entries to the one already there. The last slot covers bytes 759 to 769, so the mark
    // ends up in byte 770, directly behind it.
    for (int i = 1; i < 70; ++i) appendBadTrack(rig.p.data, head("12"), cylinder("65535"));
    EXPECT_EQ(rig.p.data.badTrackCount, 70);
    EXPECT_EQ(rig.slot(69), std::string("12\r\n65535\r\n", 11));
    EXPECT_EQ(rig.list()[770], '\xFF');
    const std::string full = rig.list();
    appendBadTrack(rig.p.data, head("1"), cylinder("1"));  // a 71st is refused
    EXPECT_EQ(rig.list(), full);
    EXPECT_EQ(rig.p.data.badTrackCount, 70);
}

TEST(TrackListDisplay, WholeListStandsInSevenColumnsOfTen) {
    DataRig rig;
    for (int i = 0; i < 70; ++i) {
        appendBadTrack(rig.p.data, head(std::to_string(i % 16)), cylinder(std::to_string(1000 + i)));
    }
    showTrackList(rig.p, rig.p.data.badTrackList(), 0);
    struct Case { int entry; unsigned row, column; std::string headText, cylinderText; };
    // Entries run down ten rows from row 13, then move ten columns to the right: entry 69 stands
    // at row 13 + 9 and column 4 + 6 * 10. Its head is 69 % 16 = 5, and the cylinder starts three
    // columns after the head.
    for (const Case& c : {Case{0, 13, 4, "0 ", "1000 "}, Case{9, 22, 4, "9 ", "1009 "},
                          Case{10, 13, 14, "10", "1010 "}, Case{69, 22, 64, "5 ", "1069 "}}) {
        EXPECT_EQ(rig.text(c.row, c.column, 2), c.headText) << "entry " << c.entry;
        EXPECT_EQ(rig.text(c.row, c.column + 3, 5), c.cylinderText) << "entry " << c.entry;
        EXPECT_EQ(rig.machine.attribute(c.row, c.column), TEST_COLOURS.normalText);
    }
}

TEST(TrackListDisplay, ShowsAtMostSeventyAndStopsAtTheMark) {
    DataRig rig;
    // An error list of 71 entries (the 71st in bytes 770-780): the 71st is not shown.
    TrackListImage list{};
    for (std::size_t i = 0; i < 71; ++i) {
        const std::string slot = entryBytes("7", "7");
        std::copy(slot.begin(), slot.end(), list.begin() + i * 11);
    }
    list[781] = LIST_END_MARK;
    showTrackList(rig.p, list, 0);
    EXPECT_EQ(rig.text(22, 64, 5), "7  7 ");
    // Row 13, column 74 is where an eighth column of entries would begin, so the 71st entry would
    // appear here.
    EXPECT_EQ(rig.text(13, 74, 5), "     ");

    DataRig short_;
    short_.setEntries({{"1", "2"}, {"3", "4"}});
    showTrackList(short_.p, short_.p.data.badTrackList(), 0);
    EXPECT_EQ(short_.text(14, 4, 8), "3  4    ");
    EXPECT_EQ(short_.text(15, 0, 80), std::string(80, ' '));
}

TEST(TrackListDisplay, OneEntryAtTheCursorOrNothing) {
    struct Case { std::uint16_t entry; std::string shown; };
    // Entry numbers other than 0 count from 1, so 2 shows the second entry, at the cursor. 3 is
    // past the end of the list. Slot 82 would start at byte 891 and run to byte 901, beyond the
    // 900-byte image, and must show nothing, as must 65535.
    for (const Case& c : {Case{2, "3  456"}, Case{3, "      "}, Case{82, "      "}, Case{65535, "      "}}) {
        DataRig rig;
        rig.setEntries({{"1", "2"}, {"3", "456"}});
        rig.p.ui.screen.cursorRow = 5;
        rig.p.ui.screen.cursorColumn = 30;
        showTrackList(rig.p, rig.p.data.badTrackList(), c.entry);
        EXPECT_EQ(rig.text(5, 30, 6), c.shown) << "entry " << c.entry;
    }
}

TEST(TrackListDisplay, FieldsWithoutTheirCrStayInTheirColumns) {
    DataRig rig;
    const BadTrackList list = rig.p.data.badTrackList();
    std::fill(list.begin(), list.begin() + 11, 'Z');  // no CR anywhere in the slot
    list[11] = LIST_END_MARK;
    showTrackList(rig.p, list, 0);
    // The ten Zs fill columns 4 to 13 and stop before column 14, where the next column of entries
    // starts. This fits four head bytes from column 4 and seven cylinder bytes from column 7,
    // which share column 7.
    EXPECT_EQ(rig.text(13, 0, 16), "    ZZZZZZZZZZ  ");
}

}  // namespace
}  // namespace korvel::testing
