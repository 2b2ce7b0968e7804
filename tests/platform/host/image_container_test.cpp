// The VHD footer, the dynamic disk header and the HDI header against bytes written out by hand
// from the published layouts, and which container a file's bytes make it, with the problems of
// the ones that cannot be read.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/image_container.h"

namespace korvel::host {
namespace {

// Cylinders, heads and sectors per track. The three values differ, so two fields swapped in a
// header would show.
constexpr pc::DiskGeometry TYPE_2{615, 4, 17};
constexpr std::uint64_t TYPE_2_BYTES = 615ull * 4 * 17 * 512;  // 21411840, 0146B800h

// Lays the fields into a block of zeros at their offsets. Bytes that no field names are therefore
// expected to be zero, and comparing the whole block checks the gaps as well. A field must end
// within the size, as the copy does not check it.
std::vector<std::uint8_t> bytesAt(std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> fields,
                                  std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0);
    for (const auto& [at, field] : fields) std::copy(field.begin(), field.end(), bytes.begin() + static_cast<long>(at));
    return bytes;
}

TEST(ImageContainers, VhdFooterIsThePublishedFixedDiskFooter) {
    const std::array<std::uint8_t, 16> id{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // 946684800 is the Unix time of 2000-01-01 00:00 UTC, from which the footer counts. What
    // remains to be stored is 12345678h, whose four different bytes also show the byte order.
    const auto footer = VhdFooter::of(TYPE_2, VhdFooter::FIXED, 946684800 + 0x12345678, id);
    const std::vector<std::uint8_t> expected = bytesAt(
        {
            {0, {'c', 'o', 'n', 'e', 'c', 't', 'i', 'x'}},
            {8, {0x00, 0x00, 0x00, 0x02}},                          // features: the reserved bit
            {12, {0x00, 0x01, 0x00, 0x00}},                         // file format version 1.0
            {16, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // data offset: none, a fixed disk
            {24, {0x12, 0x34, 0x56, 0x78}},                         // seconds since 2000-01-01 00:00 UTC
            {28, {'k', 'o', 'r', 'v'}},                             // creator application
            {32, {0x00, 0x01, 0x00, 0x03}},                         // creator version 1.3
            {40, {0x00, 0x00, 0x00, 0x00, 0x01, 0x46, 0xB8, 0x00}},  // original size
            {48, {0x00, 0x00, 0x00, 0x00, 0x01, 0x46, 0xB8, 0x00}},  // current size
            {56, {0x02, 0x67, 0x04, 0x11}},                         // 615 cylinders, 4 heads, 17 sectors
            {60, {0x00, 0x00, 0x00, 0x02}},                         // disk type: fixed
            {64, {0xFF, 0xFF, 0xEE, 0xD7}},                         // ~(sum of the other bytes, 1128h)
            {68, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        },
        512);
    EXPECT_EQ(std::vector<std::uint8_t>(footer.bytes().begin(), footer.bytes().end()), expected);
    // The checksum, summed here over the bytes written above.
    std::uint32_t sum = 0;
    // Bytes 64 to 67 hold the checksum itself and are left out of the sum.
    for (std::size_t at = 0; at < expected.size(); ++at) sum += at >= 64 && at < 68 ? 0 : expected[at];
    // Tests the table written by hand rather than the footer class: 1128h with its bits inverted
    // is FFFFEED7h, the value the table gives at 64.
    EXPECT_EQ(~sum, 0xFFFFEED7u);
}

TEST(ImageContainers, DynamicVhdRecordsAreThePublishedOnes) {
    const std::array<std::uint8_t, 16> id{};
    // Exactly the start of 2000, so the stored time is zero.
    const auto footer = VhdFooter::of(TYPE_2, VhdFooter::DYNAMIC, 946684800, id);
    // The fields a dynamic disk's footer has apart from a fixed one's.
    EXPECT_EQ(std::vector<std::uint8_t>(footer.bytes().begin() + 16, footer.bytes().begin() + 24),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0x02, 0x00}));  // the header at 512
    // The type is a big-endian word at 60, so its value stands in the last byte, 63.
    EXPECT_EQ(footer.bytes()[63], 3);                                     // disk type: dynamic
    // The bytes are not compared whole here, so the stored checksum is held against one computed
    // from them.
    EXPECT_EQ(footer.checksum(), footer.computedChecksum());
    const std::vector<std::uint8_t> expected = bytesAt(
        {
            {0, {'c', 'x', 's', 'p', 'a', 'r', 's', 'e'}},
            {8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // data offset: none
            {16, {0, 0, 0, 0, 0, 0, 0x06, 0x00}},                   // the table at 1536
            {24, {0x00, 0x01, 0x00, 0x00}},                         // header version 1.0
            {28, {0x00, 0x00, 0x00, 0x0B}},                         // 11 table entries
            {32, {0x00, 0x20, 0x00, 0x00}},                         // blocks of 2 MiB
            {36, {0xFF, 0xFF, 0xF4, 0x6C}},                         // ~(sum of the other bytes, B93h)
        },
        1024);
    // The table follows the footer's copy and this header, 512 + 1024 = 1536. The 21411840 bytes
    // fill ten blocks of 2097152 and part of another, hence 11 entries.
    const auto header = VhdDynamicHeader::of(1536, 11, 2u << 20);
    EXPECT_EQ(std::vector<std::uint8_t>(header.bytes().begin(), header.bytes().end()), expected);
}

TEST(ImageContainers, HdiHeaderHoldsTheGeometryInLittleEndianWords) {
    // Low byte first, the reverse of the VHD records: 615 is 0267h and is written 67 02, where the
    // VHD footer has 02 67.
    const std::vector<std::uint8_t> expected = bytesAt(
        {
            {0x08, {0x00, 0x10, 0x00, 0x00}},  // header size 4096
            {0x0C, {0x00, 0xB8, 0x46, 0x01}},  // data size 21411840
            {0x10, {0x00, 0x02, 0x00, 0x00}},  // sector size 512
            {0x14, {0x11, 0x00, 0x00, 0x00}},  // 17 sectors per track
            {0x18, {0x04, 0x00, 0x00, 0x00}},  // 4 heads
            {0x1C, {0x67, 0x02, 0x00, 0x00}},  // 615 cylinders
        },
        4096);
    const auto header = HdiHeader::of(TYPE_2);
    EXPECT_EQ(std::vector<std::uint8_t>(header.bytes().begin(), header.bytes().end()), expected);
}

TEST(ImageContainers, AFilesBytesTellItsContainer) {
    const std::array<std::uint8_t, 16> id{};
    // A time before 2000 is stored as zero. The sum of this footer shows it: 1128h from the first
    // test, less 114h for the time bytes and 78h for the id bytes, is the F9Ch named below.
    const auto fixed = VhdFooter::of(TYPE_2, VhdFooter::FIXED, 0, id);
    std::vector<std::uint8_t> footer(fixed.bytes().begin(), fixed.bytes().end());
    // The type byte was 2. Raising it by some amount raises the sum by as much and lowers the
    // inverted sum equally: for type 4 the last checksum byte goes from 63h to 61h. No borrow
    // reaches the byte before it, so changing one byte is enough.
    const auto withType = [&](std::uint8_t type) {
        auto bytes = footer;
        bytes[63] = type;
        bytes[67] = static_cast<std::uint8_t>(bytes[67] + 2 - type);  // the checksum kept right
        return bytes;
    };
    auto damaged = footer;
    // The low byte of 615 goes from 67h to 66h, so the sum drops by one and the checksum computed
    // from the bytes is one higher than the stored one: FFFFF064h against FFFFF063h.
    damaged[57] ^= 1;  // one bit of the cylinders, the checksum (~F9Ch) left as it was
    const auto hdi = HdiHeader::of(TYPE_2);
    std::vector<std::uint8_t> hdiHead(hdi.bytes().begin(), hdi.bytes().end());
    auto hdiSectors = hdiHead;
    // The second byte of the little-endian sector size at 10h, which turns 0200h into 0100h.
    hdiSectors[0x11] = 0x01;  // 256-byte sectors
    // Neither filling forms one of the signatures looked for, so these stand for plain disk
    // contents.
    const std::vector<std::uint8_t> rawHead(4096, 0xE9), rawTail(512, 0x00);
    // A dynamic VHD's footer, and its first 4096 bytes: the footer's copy, then its header.
    const auto dynamicFooter = [&](std::uint8_t idByte) {
        // The argument is the first byte of the id, the rest being zero. Two footers made with
        // different bytes both have right checksums, so a mismatch between them is found as a
        // difference and not as damage.
        const auto made = VhdFooter::of(TYPE_2, VhdFooter::DYNAMIC, 0, {idByte});
        return std::vector<std::uint8_t>(made.bytes().begin(), made.bytes().end());
    };
    // The given bytes must fit into the 4096 after the offset. For a dynamic VHD this leaves the
    // header's place at 512 as zeros, so telling the container does not depend on what the header
    // holds.
    const auto startingWith = [](std::vector<std::uint8_t> first, std::size_t at = 0) {
        std::vector<std::uint8_t> head(4096, 0);
        std::copy(first.begin(), first.end(), head.begin() + static_cast<long>(at));
        return head;
    };

    // Nothing is written to disk: head, tail and file size are given separately, and the size need
    // not match the two vectors.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> head, tail;
        std::uint64_t fileBytes;
        std::optional<ContainerKind> kind;  // nullopt: refused with `problem`
        // For a dynamic VHD the offset is that of its dynamic header, 512, and the bytes are the
        // size of the disk, which may be far more than the file's 1 MiB.
        std::uint64_t dataOffset, dataBytes;
        const char* problem;
    };
    // The sizes in the problems follow from the file size. A fixed VHD of 21411840 + 1024 bytes
    // leaves 21412352 before its 512-byte footer; an HDI file of 21411840 leaves 21407744 after
    // its 4096-byte header. A dynamic VHD of 1536 bytes has its footer from 1024 on, where the
    // header from 512 would still be running. The differencing VHD also has a head that differs
    // from its tail, so its type must be judged before the copies are compared.
    const Case cases[] = {
        {"raw", rawHead, rawTail, TYPE_2_BYTES, ContainerKind::RAW, 0, TYPE_2_BYTES, ""},
        {"fixed VHD", rawHead, footer, TYPE_2_BYTES + 512, ContainerKind::FIXED_VHD, 0, TYPE_2_BYTES, ""},
        {"HDI", hdiHead, rawTail, TYPE_2_BYTES + 4096, ContainerKind::HDI, 4096, TYPE_2_BYTES, ""},
        {"dynamic VHD", startingWith(dynamicFooter(0)), dynamicFooter(0), 1 << 20, ContainerKind::DYNAMIC_VHD, 512,
         TYPE_2_BYTES, ""},
        {"dynamic VHD whose copy differs", startingWith(dynamicFooter(1)), dynamicFooter(0), 1 << 20, std::nullopt, 0, 0,
         "is a dynamic VHD whose copy of the footer at its start differs from its footer"},
        {"dynamic VHD with no room for its header", startingWith(dynamicFooter(0)), dynamicFooter(0), 1536, std::nullopt, 0,
         0, "its dynamic disk header at 512 lies outside the file"},
        {"differencing VHD", footer, withType(4), 1 << 20, std::nullopt, 0, 0,
         "is a differencing VHD: convert it to raw or VHD first"},
        {"qcow2", startingWith({'Q', 'F', 'I', 0xFB, 0, 0, 0, 3}), rawTail, 1 << 20, std::nullopt, 0, 0,
         "is a qcow2 image: convert it to raw or VHD first"},
        {"VMDK", startingWith({'K', 'D', 'M', 'V', 1, 0, 0, 0}), rawTail, 1 << 20, std::nullopt, 0, 0, "is a VMDK image"},
        {"VDI", startingWith({0x7F, 0x10, 0xDA, 0xBE}, 0x40), rawTail, 1 << 20, std::nullopt, 0, 0, "is a VDI image"},
        {"VHD of another type", rawHead, withType(5), TYPE_2_BYTES + 512, std::nullopt, 0, 0,
         "damaged VHD footer: disk type 5"},
        {"damaged footer", rawHead, damaged, TYPE_2_BYTES + 512, std::nullopt, 0, 0,
         "damaged VHD footer: its checksum is FFFFF063h, its bytes give FFFFF064h"},
        {"footer of another size", rawHead, footer, TYPE_2_BYTES + 1024, std::nullopt, 0, 0,
         "gives 21411840 bytes of data, the file holds 21412352 before the footer"},
        {"dynamic VHD without its end", startingWith(dynamicFooter(0)), rawTail, 1 << 20, std::nullopt, 0, 0,
         "VHD whose footer at the end is missing"},
        {"VHD copy alone", footer, rawTail, 1 << 20, std::nullopt, 0, 0, "VHD whose footer at the end is missing"},
        {"HDI of other sectors", hdiSectors, rawTail, TYPE_2_BYTES + 4096, std::nullopt, 0, 0,
         "damaged HDI header: it gives sectors of 256 bytes"},
        {"HDI cut short", hdiHead, rawTail, TYPE_2_BYTES, std::nullopt, 0, 0,
         "damaged HDI header: it gives 21411840 bytes of data, the file holds 21407744 after the header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto layout = identifyContainer({c.head, c.tail, c.fileBytes});
        if (!c.kind) {
            ASSERT_FALSE(layout);
            // Part of the text is enough, so wording around it may change without touching the
            // table.
            EXPECT_NE(layout.problem().text().find(c.problem), std::string::npos) << layout.problem().text();
            continue;
        }
        ASSERT_TRUE(layout) << layout.problem().text();
        EXPECT_EQ(layout->kind, *c.kind);
        EXPECT_EQ(layout->dataOffset, c.dataOffset);
        EXPECT_EQ(layout->dataBytes, c.dataBytes);
        // A raw file records no geometry, so it must be reported as absent rather than guessed;
        // the containers give back the one they were made with.
        EXPECT_EQ(layout->geometry.has_value(), *c.kind != ContainerKind::RAW);
        if (layout->geometry) {
            EXPECT_EQ(layout->geometry->cylinders, 615u);
            EXPECT_EQ(layout->geometry->heads, 4u);
            EXPECT_EQ(layout->geometry->sectorsPerTrack, 17u);
        }
    }
}

}  // namespace
}  // namespace korvel::host
