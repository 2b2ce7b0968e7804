#include "drive/format_sector_table.h"

namespace korvel {

void buildFormatSectorTable(Program& p) {
    const auto order = interleaveOrder(p.drive.parameters.sectorsPerTrack(), p.drive.parameters.interleave());
    FormatSectorTable& table = p.drive.formatSectorTable;
    table.bytes.fill(0);
    for (std::size_t entry = 0; entry < FORMAT_TABLE_ENTRIES; ++entry) table.setSectorNumber(entry, order[entry]);
}

void markAllSectorsBad(Program& p) {
    buildFormatSectorTable(p);
    for (std::size_t entry = 0; entry < FORMAT_TABLE_ENTRIES; ++entry)
        p.drive.formatSectorTable.setFlag(entry, format_flag::BAD);
}

}  // namespace korvel
