/*
 * Tells which container a disk image file is from its first and last bytes, and builds and decodes
 * the VHD and HDI records that this rests on. The records are plain byte arrays: `of` fills one in
 * at fixed offsets, `fromBytes` copies one in without judging it, and the accessors decode fields
 * on demand. identifyContainer first turns away the formats foreignContainer recognises, then
 * tries a VHD footer, then an HDI header, and falls back to raw. Code that uses `fromBytes` must
 * check the cookie, checksum or sizes itself before relying on a field.
 */
#include "platform/host/image_container.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/types.h"

namespace korvel::host {

namespace {

constexpr std::string_view COOKIE = "conectix";
constexpr std::string_view DYNAMIC_COOKIE = "cxsparse";
constexpr std::string_view CREATOR_APPLICATION = "korv";
constexpr std::uint32_t CREATOR_VERSION = 0x00010003;  // KORVEL 1.3
// Used both to store the sum and to leave its own four bytes (64 to 67) out of it; if the two uses
// disagreed, a freshly built footer would fail its own check.
constexpr std::size_t FOOTER_CHECKSUM_AT = 64;
constexpr std::size_t HEADER_CHECKSUM_AT = 36;

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The bytes are widened to unsigned before the shift, since a byte promoted to int and shifted
    // by 24 could reach the sign bit. There is no bounds check: `at + 3` must lie inside `bytes`.
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

std::uint64_t read64(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint64_t{read32(bytes, at)} << 32 | read32(bytes, at + 4);
}

void write32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    // Shifts of 24, 16, 8 and 0 put the most significant byte first: 0x00010003 is stored as 00 01
    // 00 03.
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void write64(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t value) {
    write32(bytes, at, static_cast<std::uint32_t>(value >> 32));
    write32(bytes, at + 4, static_cast<std::uint32_t>(value));
}

// Input shorter than `text` gives false, so a head of any length may be passed. The cast matters
// where char is signed: the \xFB of the qcow signature would be negative there and never equal the
// byte 251.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
    return bytes.size() >= text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin(),
                      [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

// The one's complement of the sum of a record's bytes, its 4-byte checksum field taken as zero.
std::uint32_t onesComplementSum(std::span<const std::uint8_t> bytes, std::size_t checksumAt) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Skipping the field lets one function serve both before the checksum is stored and after
        // a record is read back. Even 1024 bytes of 255 add up to only 261,120, so the sum cannot
        // wrap for these records.
        if (at < checksumAt || at >= checksumAt + 4) sum += bytes[at];
    }
    return ~sum;
}

// A VHD footer with a good checksum at the start of `bytes`.
std::optional<VhdFooter> goodFooterAt(std::span<const std::uint8_t> bytes) {
    // The length is tested first because taking a fixed 512 bytes from a shorter span is
    // undefined.
    if (bytes.size() < VhdFooter::SIZE) return std::nullopt;
    auto footer = VhdFooter::fromBytes(bytes.first<VhdFooter::SIZE>());
    if (!footer.hasCookie() || footer.checksum() != footer.computedChecksum()) return std::nullopt;
    return footer;
}

}  // namespace

std::string hex32(std::uint32_t value) {
    char text[16];
    // Eight digits, the "h" and the terminating null take 10 of the 16 bytes; 0x00010000 becomes
    // "00010000h".
    std::snprintf(text, sizeof text, "%08Xh", static_cast<unsigned>(value));
    return text;
}

const char* containerName(ContainerKind kind) {
    switch (kind) {
        case ContainerKind::RAW: return "raw image";
        case ContainerKind::FIXED_VHD: return "fixed VHD";
        case ContainerKind::DYNAMIC_VHD: return "dynamic VHD";
        case ContainerKind::HDI: return "HDI image";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a kind is added without a name.
    return "image";
}

VhdFooter VhdFooter::of(const pc::DiskGeometry& geometry, std::uint32_t diskType, std::int64_t unixTime,
                        const std::array<std::uint8_t, 16>& uniqueId) {
    VhdFooter footer;
    // A view of the footer's own array, which starts zeroed: fields not written below stay zero.
    const std::span bytes(footer.bytes_);
    std::copy(COOKIE.begin(), COOKIE.end(), bytes.begin());
    write32(bytes, 8, FEATURES);
    write32(bytes, 12, VERSION);
    // A fixed disk has no further structures; a dynamic one's header follows the footer's copy.
    write64(bytes, 16, diskType == FIXED ? ~std::uint64_t{0} : DYNAMIC_HEADER_AT);
    // A time before 2000 becomes 0 instead of wrapping to a huge unsigned number; 946684860 is
    // stored as 60.
    write32(bytes, 24, static_cast<std::uint32_t>(std::max<std::int64_t>(unixTime - EPOCH, 0)));
    std::copy(CREATOR_APPLICATION.begin(), CREATOR_APPLICATION.end(), bytes.begin() + 28);
    write32(bytes, 32, CREATOR_VERSION);
    // 36, the creator host OS: the format names only Windows and Macintosh; left zero.
    write64(bytes, 40, geometry.imageBytes());
    write64(bytes, 48, geometry.imageBytes());
    // 615 cylinders and 4 heads give 0x0267 in the top two bytes and 0x04 in the next, with the
    // sectors in the lowest.
    write32(bytes, 56, std::uint32_t{geometry.cylinders} << 16 | std::uint32_t{geometry.heads} << 8 | pc::IMAGE_SECTOR_SLOTS);
    write32(bytes, 60, diskType);
    std::copy(uniqueId.begin(), uniqueId.end(), bytes.begin() + 68);
    // Comes last because the sum covers the fields above; a field changed after this would make
    // identifyContainer report the footer as damaged.
    write32(bytes, FOOTER_CHECKSUM_AT, footer.computedChecksum());
    return footer;
}

VhdFooter VhdFooter::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    VhdFooter footer;
    std::copy(bytes.begin(), bytes.end(), footer.bytes_.begin());
    return footer;
}

bool VhdFooter::hasCookie() const { return startsWith(bytes_, COOKIE); }
std::uint32_t VhdFooter::version() const { return read32(bytes_, 12); }
std::uint64_t VhdFooter::dataOffset() const { return read64(bytes_, 16); }
std::uint64_t VhdFooter::currentSize() const { return read64(bytes_, 48); }
// The word at 56 also holds the heads and sectors in its lower half, which the shift drops.
std::uint16_t VhdFooter::cylinders() const { return static_cast<std::uint16_t>(read32(bytes_, 56) >> 16); }
std::uint32_t VhdFooter::diskType() const { return read32(bytes_, 60); }
std::uint32_t VhdFooter::checksum() const { return read32(bytes_, FOOTER_CHECKSUM_AT); }
std::uint32_t VhdFooter::computedChecksum() const { return onesComplementSum(bytes_, FOOTER_CHECKSUM_AT); }

VhdDynamicHeader VhdDynamicHeader::of(std::uint64_t tableOffset, std::uint32_t tableEntries, std::uint32_t blockBytes) {
    VhdDynamicHeader header;
    const std::span bytes(header.bytes_);
    std::copy(DYNAMIC_COOKIE.begin(), DYNAMIC_COOKIE.end(), bytes.begin());
    write64(bytes, 8, ~std::uint64_t{0});  // no further structures
    write64(bytes, 16, tableOffset);
    write32(bytes, 24, VERSION);
    write32(bytes, 28, tableEntries);
    write32(bytes, 32, blockBytes);
    // Like the footer's, this sum must follow the last field written.
    write32(bytes, HEADER_CHECKSUM_AT, header.computedChecksum());
    return header;
}

VhdDynamicHeader VhdDynamicHeader::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    VhdDynamicHeader header;
    std::copy(bytes.begin(), bytes.end(), header.bytes_.begin());
    return header;
}

bool VhdDynamicHeader::hasCookie() const { return startsWith(bytes_, DYNAMIC_COOKIE); }
std::uint64_t VhdDynamicHeader::tableOffset() const { return read64(bytes_, 16); }
std::uint32_t VhdDynamicHeader::version() const { return read32(bytes_, 24); }
std::uint32_t VhdDynamicHeader::maxTableEntries() const { return read32(bytes_, 28); }
std::uint32_t VhdDynamicHeader::blockBytes() const { return read32(bytes_, 32); }
std::uint32_t VhdDynamicHeader::checksum() const { return read32(bytes_, HEADER_CHECKSUM_AT); }
std::uint32_t VhdDynamicHeader::computedChecksum() const { return onesComplementSum(bytes_, HEADER_CHECKSUM_AT); }

// Inside the class this name hides the big-endian read32 above, so the HDI accessors read
// little-endian: 00 10 00 00 is 4096.
std::uint32_t HdiHeader::read32(std::size_t at) const { return readLittleEndian32(std::span(bytes_).subspan(at)); }

HdiHeader HdiHeader::of(const pc::DiskGeometry& geometry) {
    HdiHeader header;
    const std::span bytes(header.bytes_);
    // Word 0 keeps the zero it was initialised with; looksLikeOne needs that zero as well as this
    // size.
    writeLittleEndian32(bytes.subspan(0x08), SIZE);
    writeLittleEndian32(bytes.subspan(0x0C), static_cast<std::uint32_t>(geometry.imageBytes()));
    writeLittleEndian32(bytes.subspan(0x10), SECTOR_SIZE);
    writeLittleEndian32(bytes.subspan(0x14), pc::IMAGE_SECTOR_SLOTS);
    writeLittleEndian32(bytes.subspan(0x18), geometry.heads);
    writeLittleEndian32(bytes.subspan(0x1C), geometry.cylinders);
    return header;
}

HdiHeader HdiHeader::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    HdiHeader header;
    std::copy(bytes.begin(), bytes.end(), header.bytes_.begin());
    return header;
}

std::optional<std::string> foreignContainer(const ContainerEnds& ends) {
    // A differencing VHD holds only what changed from its parent.
    for (const auto& bytes : {ends.tail, ends.head}) {
        // The tail is tried before the head, so a differencing disk is still named when only the
        // copy at its start is intact. Requiring a good checksum keeps a corrupt type field from
        // being believed.
        const auto footer = goodFooterAt(bytes);
        if (footer && footer->diskType() == VhdFooter::DIFFERENCING) return "differencing VHD";
    }
    // The signatures the formats' own documents give: QEMU's "QFI" FBh and its version, VMware's
    // "KDMV" (or a descriptor's first line), VirtualBox's image signature at 40h, and "vhdxfile".
    const std::span<const std::uint8_t> head = ends.head;
    // The version word follows the signature: 1 is qcow, while another number, or a head too short
    // to hold it, is called qcow2.
    if (startsWith(head, "QFI\xFB")) return head.size() >= 8 && read32(head, 4) == 1 ? "qcow image" : "qcow2 image";
    if (startsWith(head, "KDMV") || startsWith(head, "COWD") || startsWith(head, "# Disk DescriptorFile")) {
        return "VMDK image";
    }
    // The signature's four bytes end just before 44h, hence the length needed to read them.
    if (head.size() >= 0x44 && readLittleEndian32(head.subspan(0x40)) == 0xBEDA107F) return "VDI image";
    if (startsWith(head, "vhdxfile")) return "VHDX image";
    return std::nullopt;
}

Outcome<ContainerLayout> identifyContainer(const ContainerEnds& ends) {
    // Has to come first: a differencing VHD would otherwise be reported as a damaged footer, and a
    // format such as qcow2 could pass for raw data.
    if (const auto foreign = foreignContainer(ends)) {
        return Diagnostic{"", 0, "is a " + *foreign + ": convert it to raw or VHD first"};
    }
    const std::uint64_t fileBytes = ends.fileBytes;
    // A full tail means the file has at least 512 bytes, so the subtractions of the footer's size
    // below cannot wrap. Only the cookie is tested here, so that a bad checksum is reported and
    // not taken for raw data.
    if (ends.tail.size() == VhdFooter::SIZE && startsWith(ends.tail, COOKIE)) {
        const auto footer = VhdFooter::fromBytes(ends.tail.first<VhdFooter::SIZE>());
        if (footer.checksum() != footer.computedChecksum()) {
            return Diagnostic{"", 0, "has a damaged VHD footer: its checksum is " + hex32(footer.checksum()) + ", its bytes give " +
                                     hex32(footer.computedChecksum())};
        }
        // Only the major half counts: 0x00010003 passes as 1.x, 0x00020000 is refused.
        if (footer.version() >> 16 != VhdFooter::VERSION >> 16) {
            return Diagnostic{"", 0, "is a VHD of file format version " + hex32(footer.version()) + ", not 1.x"};
        }
        const StatedGeometry stated{footer.cylinders(), footer.heads(), footer.sectorsPerTrack()};
        if (footer.diskType() == VhdFooter::DYNAMIC) {
            // Its copy at the start: the footer's bytes again, and the header after it.
            if (ends.head.size() < VhdFooter::SIZE ||
                !std::equal(footer.bytes().begin(), footer.bytes().end(), ends.head.begin())) {
                return Diagnostic{"", 0, "is a dynamic VHD whose copy of the footer at its start differs from its footer"};
            }
            // Subtracting from the file's size, not adding to the offset, keeps a huge offset from
            // wrapping. In a 3072-byte file 2560 bytes precede the footer, so the header may start
            // anywhere from 512 to 1536.
            if (footer.dataOffset() < VhdFooter::SIZE || footer.dataOffset() > fileBytes - VhdFooter::SIZE ||
                fileBytes - VhdFooter::SIZE - footer.dataOffset() < VhdDynamicHeader::SIZE) {
                return Diagnostic{"", 0, "has a damaged VHD footer: its dynamic disk header at " + std::to_string(footer.dataOffset()) +
                                         " lies outside the file"};
            }
            // The drive's size comes from the footer, as the file's length depends on which blocks
            // are allocated.
            return ContainerLayout{ContainerKind::DYNAMIC_VHD, footer.dataOffset(), footer.currentSize(), stated};
        }
        // Type 4 does not get this far: with its checksum good, foreignContainer has already named
        // it.
        if (footer.diskType() != VhdFooter::FIXED) {
            return Diagnostic{"", 0, "has a damaged VHD footer: disk type " + std::to_string(footer.diskType()) +
                                     " is none of fixed (2), dynamic (3) and differencing (4)"};
        }
        // A file of 1,049,088 bytes must state 1,048,576 bytes of data.
        const std::uint64_t dataBytes = fileBytes - VhdFooter::SIZE;
        if (footer.currentSize() != dataBytes) {
            return Diagnostic{"", 0, "has a damaged VHD footer: it gives " + std::to_string(footer.currentSize()) +
                                     " bytes of data, the file holds " + std::to_string(dataBytes) + " before the footer"};
        }
        return ContainerLayout{ContainerKind::FIXED_VHD, 0, dataBytes, stated};
    }
    // A dynamic VHD starts with a copy of its footer, so one cut short is caught here and not read
    // as raw.
    if (startsWith(ends.head, COOKIE)) {
        return Diagnostic{"", 0, "is a VHD whose footer at the end is missing or damaged"};
    }
    // The head is this long only if the file has at least 4096 bytes, so the subtraction below
    // cannot wrap; a shorter file goes on to raw.
    if (ends.head.size() == HdiHeader::SIZE) {
        const auto header = HdiHeader::fromBytes(ends.head.first<HdiHeader::SIZE>());
        if (header.looksLikeOne()) {
            const std::uint64_t dataBytes = fileBytes - HdiHeader::SIZE;
            if (header.sectorSize() != HdiHeader::SECTOR_SIZE) {
                return Diagnostic{"", 0, "has a damaged HDI header: it gives sectors of " + std::to_string(header.sectorSize()) +
                                         " bytes, not 512"};
            }
            if (header.dataSize() != dataBytes) {
                return Diagnostic{"", 0, "has a damaged HDI header: it gives " + std::to_string(header.dataSize()) +
                                         " bytes of data, the file holds " + std::to_string(dataBytes) + " after the header"};
            }
            return ContainerLayout{ContainerKind::HDI, HdiHeader::SIZE, dataBytes,
                                   StatedGeometry{header.cylinders(), header.heads(), header.sectorsPerTrack()}};
        }
    }
    // Matching no signature is no error: even an empty file is raw, with 0 bytes of data, and its
    // size is for the caller to judge.
    return ContainerLayout{ContainerKind::RAW, 0, fileBytes, std::nullopt};
}

}  // namespace korvel::host
