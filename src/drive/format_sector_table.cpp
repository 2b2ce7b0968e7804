#include "drive/format_sector_table.h"

#include <algorithm>

namespace korvel {

void buildFormatSectorTable(Program& p) {
    FormatSectorTable& table = p.drive.formatSectorTable;
    table.bytes.fill(0);
    const std::size_t sectors = std::min<std::size_t>(p.drive.parameters.sectorsPerTrack(), FORMAT_TABLE_ENTRIES);
    std::size_t interleave = p.drive.parameters.interleave();
    // An interleave of 0, or of the sector count or more, has no order of its own: sectors follow in turn.
    if (interleave == 0 || interleave >= sectors) interleave = 1;

    std::size_t position = 0;
    for (std::size_t sector = 1; sector <= sectors; ++sector) {
        table.setSectorNumber(position, static_cast<std::uint8_t>(sector));
        if (sector == sectors) break;
        position += interleave;
        if (position < sectors) continue;
        // Back round the track to the first position not yet given a sector.
        position -= sectors;
        while (table.sectorNumber(position) != 0) position = (position + 1) % sectors;
    }
}

void markAllSectorsBad(Program& p) {
    buildFormatSectorTable(p);
    for (std::size_t entry = 0; entry < FORMAT_TABLE_ENTRIES; ++entry)
        p.drive.formatSectorTable.setFlag(entry, FormatSectorTable::BAD);
}

}  // namespace korvel
