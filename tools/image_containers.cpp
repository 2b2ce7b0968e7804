/*
 * Builds and reads the two kinds of metadata that can surround a drive's data, and tells from a
 * file's bytes which container it is. VhdFooter and HdiHeader each wrap a zero-filled byte array
 * that is reached by field offset, so the host's byte order and struct padding do not matter.
 * identifyContainer tests the VHD footer first, then a VHD copy at the start, then an HDI header,
 * and takes what is left as raw. It touches no file itself: it works on the bytes and the size it
 * is given, and answers with a layout or a reason in `problem`.
 */
#include "image_containers.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace korvel::tools {

namespace {

constexpr std::string_view COOKIE = "conectix";
constexpr std::string_view CREATOR_APPLICATION = "korv";
constexpr std::uint32_t CREATOR_VERSION = 0x00010003;  // KORVEL 1.3
constexpr std::size_t CHECKSUM_AT = 64;

// Eight digits, the h and the ending zero fit well within the buffer: 0x00010000 gives
// "00010000h".
std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08Xh", static_cast<unsigned>(value));
    return text;
}

const char* const FIXED_HINT = "; only a fixed VHD can be imported (qemu-img convert -O vpc -o subformat=fixed makes one)";

}  // namespace

// Each byte is widened before its shift, because a plain byte would be promoted to a signed int
// and 80h or more shifted by 24 would not fit in it. Bytes 00 01 00 00 read as 0x00010000.
std::uint32_t VhdFooter::read32(std::size_t at) const {
    return std::uint32_t{bytes_[at]} << 24 | std::uint32_t{bytes_[at + 1]} << 16 | std::uint32_t{bytes_[at + 2]} << 8 |
           bytes_[at + 3];
}

std::uint64_t VhdFooter::read64(std::size_t at) const { return std::uint64_t{read32(at)} << 32 | read32(at + 4); }

void VhdFooter::write32(std::size_t at, std::uint32_t value) {
    // The shifts run 24, 16, 8, 0, which puts the highest byte first.
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void VhdFooter::write64(std::size_t at, std::uint64_t value) {
    write32(at, static_cast<std::uint32_t>(value >> 32));
    write32(at + 4, static_cast<std::uint32_t>(value));
}

VhdFooter VhdFooter::fixedDisk(const pc::DiskGeometry& geometry, std::int64_t unixTime,
                               const std::array<std::uint8_t, 16>& uniqueId) {
    VhdFooter footer;
    std::copy(COOKIE.begin(), COOKIE.end(), footer.bytes_.begin());
    footer.write32(8, FEATURES);
    footer.write32(12, VERSION);
    footer.write64(16, ~std::uint64_t{0});  // a fixed disk has no further structures
    // The field counts from 2000 and is unsigned, so a clock set before then is stored as 0
    // instead of wrapping to a far future date. A Unix time of 946684860 gives 60.
    footer.write32(24, static_cast<std::uint32_t>(std::max<std::int64_t>(unixTime - EPOCH, 0)));
    std::copy(CREATOR_APPLICATION.begin(), CREATOR_APPLICATION.end(), footer.bytes_.begin() + 28);
    footer.write32(32, CREATOR_VERSION);
    // 36, the creator host OS: the format names only Windows and Macintosh; left zero.
    footer.write64(40, geometry.imageBytes());
    footer.write64(48, geometry.imageBytes());
    // Cylinders take the upper 16 bits, heads the next 8 and sectors the lowest 8. 615 cylinders,
    // 4 heads and 17 sectors give 02670411h. Heads above 255 would run into the cylinders.
    footer.write32(56, std::uint32_t{geometry.cylinders} << 16 | std::uint32_t{geometry.heads} << 8 |
                           pc::IMAGE_SECTOR_SLOTS);
    footer.write32(60, FIXED);
    std::copy(uniqueId.begin(), uniqueId.end(), footer.bytes_.begin() + 68);
    // Has to be the last write, since the sum covers every other field.
    footer.write32(CHECKSUM_AT, footer.computedChecksum());
    return footer;
}

VhdFooter VhdFooter::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    VhdFooter footer;
    std::copy(bytes.begin(), bytes.end(), footer.bytes_.begin());
    return footer;
}

bool VhdFooter::hasCookie() const { return std::equal(COOKIE.begin(), COOKIE.end(), bytes_.begin()); }

// The checksum's own four bytes are skipped, so the result is the same before and after it is
// stored. 508 bytes of at most 255 cannot overflow the sum; a sum of 1234h gives FFFFEDCBh.
std::uint32_t VhdFooter::computedChecksum() const {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < SIZE; ++at) {
        if (at < CHECKSUM_AT || at >= CHECKSUM_AT + 4) sum += bytes_[at];
    }
    return ~sum;
}

// The lowest byte comes first here, the reverse of the VHD footer: 00 10 00 00 reads as 4096.
std::uint32_t HdiHeader::read32(std::size_t at) const {
    return bytes_[at] | std::uint32_t{bytes_[at + 1]} << 8 | std::uint32_t{bytes_[at + 2]} << 16 |
           std::uint32_t{bytes_[at + 3]} << 24;
}

void HdiHeader::write32(std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The word at offset 0 is left at zero on purpose of the format check: looksLikeOne needs it zero
// together with the header size.
HdiHeader HdiHeader::of(const pc::DiskGeometry& geometry) {
    HdiHeader header;
    header.write32(0x08, SIZE);
    header.write32(0x0C, static_cast<std::uint32_t>(geometry.imageBytes()));
    header.write32(0x10, SECTOR_SIZE);
    header.write32(0x14, pc::IMAGE_SECTOR_SLOTS);
    header.write32(0x18, geometry.heads);
    header.write32(0x1C, geometry.cylinders);
    return header;
}

HdiHeader HdiHeader::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    HdiHeader header;
    std::copy(bytes.begin(), bytes.end(), header.bytes_.begin());
    return header;
}

// The result only says where the data lies and what the container claims. The stated geometry is
// passed on without being compared with the number of data bytes.
std::optional<ContainerLayout> identifyContainer(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                                                 std::uint64_t fileBytes, std::string& problem) {
    // A fixed VHD ends with its footer; a dynamic or differencing one also starts with a copy.
    const auto vhdAt = [](std::span<const std::uint8_t> bytes) -> std::optional<VhdFooter> {
        // Taking the first 512 bytes of a shorter span would be undefined, so a small file is
        // simply no VHD.
        if (bytes.size() < VhdFooter::SIZE) return std::nullopt;
        auto footer = VhdFooter::fromBytes(bytes.first<VhdFooter::SIZE>());
        return footer.hasCookie() ? std::optional(footer) : std::nullopt;
    };
    // True means that the footer is of a kind that cannot be imported and that `problem` is set;
    // the comma expression does both in one return.
    const auto notFixed = [&](const VhdFooter& footer) {
        if (footer.diskType() == VhdFooter::DYNAMIC) return problem = std::string("is a dynamic VHD") + FIXED_HINT, true;
        if (footer.diskType() == VhdFooter::DIFFERENCING) {
            return problem = std::string("is a differencing VHD") + FIXED_HINT, true;
        }
        return false;
    };
    if (const auto footer = tail.size() == VhdFooter::SIZE ? vhdAt(tail) : std::nullopt) {
        // Comes before the other fields are looked at, so a changed byte is reported as damage and
        // not as a strange disk type or size.
        if (footer->checksum() != footer->computedChecksum()) {
            problem = "has a damaged VHD footer: its checksum is " + hex32(footer->checksum()) + ", its bytes give " +
                      hex32(footer->computedChecksum());
            return std::nullopt;
        }
        if (notFixed(*footer)) return std::nullopt;
        if (footer->diskType() != VhdFooter::FIXED) {
            problem = "has a damaged VHD footer: disk type " + std::to_string(footer->diskType()) + " is none of fixed (2), "
                      "dynamic (3) and differencing (4)";
            return std::nullopt;
        }
        // Only the upper half, the major version, has to match: 00010003h passes and 00020000h
        // does not.
        if (footer->version() >> 16 != VhdFooter::VERSION >> 16) {
            problem = "is a VHD of file format version " + hex32(footer->version()) + ", not 1.x";
            return std::nullopt;
        }
        // Cannot wrap below zero, because a full 512-byte tail means the file is at least that
        // long.
        const std::uint64_t dataBytes = fileBytes - VhdFooter::SIZE;
        if (footer->currentSize() != dataBytes) {
            problem = "has a damaged VHD footer: it gives " + std::to_string(footer->currentSize()) +
                      " bytes of data, the file holds " + std::to_string(dataBytes) + " before the footer";
            return std::nullopt;
        }
        return ContainerLayout{ContainerKind::VHD, 0, dataBytes,
                               StatedGeometry{footer->cylinders(), footer->heads(), footer->sectorsPerTrack()}};
    }
    // Reached only when the end of the file has no cookie. An intact copy at the start still tells
    // a dynamic or differencing VHD, which gets its own message; everything else with a cookie
    // here is refused, not taken as raw data.
    if (const auto copy = vhdAt(head)) {
        if (copy->checksum() == copy->computedChecksum() && notFixed(*copy)) return std::nullopt;
        problem = "is a VHD whose footer at the end is missing or damaged";
        return std::nullopt;
    }
    if (head.size() == HdiHeader::SIZE) {
        const auto header = HdiHeader::fromBytes(head.first<HdiHeader::SIZE>());
        if (header.looksLikeOne()) {
            const std::uint64_t dataBytes = fileBytes - HdiHeader::SIZE;
            if (header.sectorSize() != HdiHeader::SECTOR_SIZE) {
                problem = "has a damaged HDI header: it gives sectors of " + std::to_string(header.sectorSize()) +
                          " bytes, not 512";
                return std::nullopt;
            }
            if (header.dataSize() != dataBytes) {
                problem = "has a damaged HDI header: it gives " + std::to_string(header.dataSize()) +
                          " bytes of data, the file holds " + std::to_string(dataBytes) + " after the header";
                return std::nullopt;
            }
            return ContainerLayout{ContainerKind::HDI, HdiHeader::SIZE, dataBytes,
                                   StatedGeometry{header.cylinders(), header.heads(), header.sectorsPerTrack()}};
        }
    }
    // Raw has no mark of its own, so it is the fallback and carries no geometry. A file of any
    // size gets here, even an empty one.
    return ContainerLayout{ContainerKind::RAW, 0, fileBytes, std::nullopt};
}

}  // namespace korvel::tools
