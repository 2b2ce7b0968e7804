#include "drive/format_sector_table.h"

namespace korvel {

FormatSectorTable interleavedSectorTable(const DriveParameters& parameters) {
    const auto order = interleaveOrder(parameters.sectorsPerTrackInUse(), parameters.interleave());
    FormatSectorTable table;
    for (std::size_t entry = 0; entry < FORMAT_TABLE_ENTRIES; ++entry) table.setSectorNumber(entry, order[entry]);
    return table;
}

FormatSectorTable allBadSectorTable(const DriveParameters& parameters) {
    FormatSectorTable table = interleavedSectorTable(parameters);
    // Also the entries beyond sectorsPerTrack.
    for (std::size_t entry = 0; entry < FORMAT_TABLE_ENTRIES; ++entry) table.setFlag(entry, format_flag::BAD);
    return table;
}

void buildFormatSectorTable(DriveRecords& drive) { drive.formatSectorTable = interleavedSectorTable(drive.parameters); }

}  // namespace korvel
