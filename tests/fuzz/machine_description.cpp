// Feeds arbitrary text to the machine-description and defect-list readers. What they accept must
// read back the same once written out; a rejection must say where and why; and an accepted
// defect list drives the controller through every track without reading outside anything.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/defect_list.h"
#include "platform/pc/fixed_disk_bios.h"
#include "platform/pc/machine_description.h"
#include "platform/pc/memory_disk_image.h"
#include "platform/pc/memory_map.h"

namespace {

using namespace korvel;
using namespace korvel::pc;

void description(std::string_view text) {
    const auto read = parseMachineDescription(text, "machine.txt");
    if (!read) {
        if (read.problem().file != "machine.txt" || read.problem().problem.empty()) __builtin_trap();
        return;
    }
    const auto again = parseMachineDescription(formatMachineDescription(*read), "machine.txt");
    if (!again || !(*again == *read)) __builtin_trap();
}

void defects(std::string_view text, const DiskGeometry& geometry, std::uint8_t control) {
    const auto read = parseDefectList(text, "defects.txt", geometry);
    if (!read) {
        const Diagnostic& problem = read.problem();
        if (problem.file != "defects.txt" || problem.line == 0 || problem.problem.empty()) __builtin_trap();
        return;
    }
    const auto again = parseDefectList(formatDefectList(*read), "defects.txt", geometry);
    if (!again || !(*again == *read)) __builtin_trap();

    MemoryMap memory;
    std::array<std::uint8_t, 16> table = driveTypeTableBytes({geometry.cylinders, geometry.heads, 0, 0, control, 17});
    memory.setVector(DRIVE_0_TABLE_VECTOR, memory.mapProgramData(table));
    MemoryDiskImage image(geometry);
    formatAtFactory(image, 2);
    ManualClock clock;
    auto drives = fixedDiskDrives({FixedDiskDrive{&image, *read, true, {}}});
    if (!drives) __builtin_trap();
    FixedDiskBios bios(memory, clock, std::move(*drives), text.size());
    bios.initialiseDrive(0x80);
    std::vector<std::uint8_t> buffer(17 * 512);
    std::array<std::uint8_t, 34> format{};
    for (std::uint8_t s = 0; s < 17; ++s) format[2 * s + 1] = static_cast<std::uint8_t>(s + 1);
    // One cylinder past the drive and one head past it, to reach the edges too.
    for (unsigned cylinder = 0; cylinder <= geometry.cylinders; ++cylinder) {
        for (unsigned head = 0; head <= geometry.heads; ++head) {
            const auto at = DiskAddress::of(static_cast<std::uint16_t>(cylinder), static_cast<std::uint8_t>(head));
            bios.verifySectors(0x80, at, 17);
            bios.readSectors(0x80, at, 17, buffer);
            bios.writeSectors(0x80, at, 17, buffer);
            bios.formatTrack(0x80, at, 3, format);
            bios.readSectors(0x80, DiskAddress::of(static_cast<std::uint16_t>(cylinder), static_cast<std::uint8_t>(head), 9),
                             17, buffer);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
    if ((data[0] & 1) == 0) {
        description(text);
    } else {
        // A small drive, so that every track can be tried: 1-8 cylinders, 1-16 heads, 1-17 sectors.
        const DiskGeometry geometry{static_cast<std::uint16_t>(1 + data[1] % 8), static_cast<std::uint8_t>(1 + data[2] % 16),
                                    static_cast<std::uint8_t>(1 + data[3] % 17)};
        defects(text, geometry, static_cast<std::uint8_t>(data[0] & 0xC0));
    }
    return 0;
}
