// The error-track list: the text form of an appended entry, looking tracks up in list images of
// any content, and the room for one entry beyond 70.
#include "engine/error_track_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/engine_rig.h"

namespace korvel::testing {
namespace {

std::string bytesOf(const ErrorTrackList& list, std::size_t from, std::size_t count) {
    return std::string(list.begin() + static_cast<std::ptrdiff_t>(from),
                       list.begin() + static_cast<std::ptrdiff_t>(from + count));
}

void setList(ErrorTrackList& list, std::string_view bytes) {
    std::fill(list.begin(), list.end(), 0);
    std::copy(bytes.begin(), bytes.end(), list.begin());
}

TEST(ErrorTrackList, AppendsAnEntryInTheTextFormOfTheBadTrackList) {
    EngineRig rig;
    Program& p = rig.p;
    EXPECT_TRUE(appendErrorTrack(p.engine, 612, 3));
    EXPECT_TRUE(appendErrorTrack(p.engine, 0, 15));
    EXPECT_EQ(bytesOf(p.engine.errorTrackList, 0, 23), std::string("3 \r\n612  \r\n15\r\n0    \r\n\xFF"));
    EXPECT_EQ(p.engine.run.errorTrackCount, 2);
    EXPECT_EQ(countErrorTracks(p.engine.errorTrackList), 2);
    EXPECT_TRUE(findListedTrack(p.engine.errorTrackList, 612, 3));
    EXPECT_FALSE(findListedTrack(p.engine.errorTrackList, 612, 2));
    EXPECT_FALSE(findListedTrack(p.engine.errorTrackList, 611, 3));
    EXPECT_TRUE(findListedTrack(p.engine.errorTrackList, 0, 15));
}

TEST(ErrorTrackList, FindsTracksByTheLeadingDigitsOfTheirFields) {
    struct Case {
        std::string_view list;
        unsigned cylinder;
        unsigned head;
        bool listed;
    };
    const std::string empty("\xFF", 1);
    const Case cases[] = {
        {empty, 0, 0, false},
        {"03\r\n0612 \r\n\xFF", 612, 3, true},   // leading zeros, as typed
        {"3 \r\n612  \r\n\xFF", 612, 3, true},
        {"3 \r\n61   \r\n\xFF", 612, 3, false},
        {"3x\r\n12a  \r\n\xFF", 12, 3, true},    // the value of the leading digits
        {"x \r\n12   \r\n\xFF", 12, 0, true},    // a field starting with a non-digit reads 0
        {"259\r612  \r\n\xFF", 612, 3, true},    // the low 8 bits of the head field
        {"1 \r\n5    \r\n\xFF" "2 \r\n7    \r\n", 7, 2, false},  // behind the end mark
        {"1 \r\n5    \r\n2 \r\n7    \r\n\xFF", 7, 2, true},
    };
    EngineRig rig;
    for (const Case& c : cases) {
        setList(rig.p.engine.errorTrackList, c.list);
        EXPECT_EQ(findListedTrack(rig.p.engine.errorTrackList, static_cast<std::uint16_t>(c.cylinder), static_cast<std::uint8_t>(c.head)),
                  c.listed)
            << "list " << ::testing::PrintToString(std::string(c.list)) << ", cylinder " << c.cylinder << ", head "
            << c.head;
    }
}

TEST(ErrorTrackList, AListWithoutEndMarkIsScannedNoFurtherThanItsArea) {
    // 81 whole slots of head 9, cylinder 9999, and 9 bytes of a slot that would read as head 0,
    // cylinder 0 only with the bytes behind the area (the elapsed clock's zeros) taken in.
    std::string image;
    for (int slot = 0; slot < 80; ++slot) image += "9 \r\n9999 \r\n";
    image += "5 \r\n77   \r\n";  // the last whole slot still counts
    image += "0 \r\n0    ";
    ASSERT_EQ(image.size(), TRACK_LIST_BYTES);
    EngineRig rig;
    std::copy(image.begin(), image.end(), rig.p.engine.errorTrackList.begin());
    EXPECT_TRUE(findListedTrack(rig.p.engine.errorTrackList, 77, 5));
    EXPECT_FALSE(findListedTrack(rig.p.engine.errorTrackList, 0, 0));
    EXPECT_FALSE(findListedTrack(rig.p.engine.errorTrackList, 1, 1));
    EXPECT_EQ(countErrorTracks(rig.p.engine.errorTrackList), MAX_ERROR_TRACKS);
}

TEST(ErrorTrackList, HoldsOneEntryBeyondSeventyAndRefusesMore) {
    EngineRig rig;
    Program& p = rig.p;
    for (std::uint16_t cylinder = 0; cylinder < MAX_ERROR_TRACKS; ++cylinder) {
        ASSERT_TRUE(appendErrorTrack(p.engine, cylinder, 1));
    }
    EXPECT_EQ(p.engine.errorTrackList[770], LIST_END_MARK);
    EXPECT_TRUE(appendErrorTrack(p.engine, 1023, 15));
    EXPECT_EQ(bytesOf(p.engine.errorTrackList, 770, 12), std::string("15\r\n1023 \r\n\xFF"));
    EXPECT_EQ(p.engine.run.errorTrackCount, 71);
    EXPECT_EQ(countErrorTracks(p.engine.errorTrackList), MAX_ERROR_TRACKS);
    EXPECT_TRUE(findListedTrack(p.engine.errorTrackList, 1023, 15));

    const ErrorTrackList before = p.engine.errorTrackList;
    EXPECT_FALSE(appendErrorTrack(p.engine, 500, 2));
    EXPECT_EQ(p.engine.errorTrackList, before);
    EXPECT_EQ(p.engine.run.errorTrackCount, 71);
}

}  // namespace
}  // namespace korvel::testing
