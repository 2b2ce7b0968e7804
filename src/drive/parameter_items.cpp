#include "drive/parameter_items.h"

#include "drive/drive_parameters.h"
#include "drive/parameter_screen.h"
#include "drive/parameter_tables.h"
#include "platform/fixed_disk.h"

namespace korvel {
namespace {

enum Item : std::uint8_t {
    DRIVE_NUMBER = 0,
    RETRIES,
    ECC_RETRIES,
    SECTORS_PER_TRACK,
    WEDGE_SWITCH,
    FORMAT_COUNT,
    VERIFIES_PER_FORMAT,
    INTERLEAVE,
    START_CYLINDER,
    CYLINDERS,
    HEADS,
    LANDING_ZONE,
    WRITE_PRECOMP_CYLINDER,
    TABLE_NUMBER,
};

std::uint8_t switched(std::uint8_t flag) { return flag == 0 ? 1 : 0; }

}  // namespace

void toggleParameterItem(Program& p, std::uint8_t item) {
    DriveParameters& parameters = p.drive.parameters;
    switch (item) {
        case RETRIES: parameters.setRetriesDisabled(switched(parameters.retriesDisabled())); break;
        case ECC_RETRIES: parameters.setEccRetriesDisabled(switched(parameters.eccRetriesDisabled())); break;
        default: return;
    }
    refreshParameterScreen(p, ParameterRows::CURRENT);
}

bool applyParameterValue(Program& p, std::uint8_t item, std::uint16_t value) {
    DriveRecords& drive = p.drive;
    DriveParameters& parameters = drive.parameters;
    ParameterRows redrawn = ParameterRows::CURRENT;
    switch (item) {
        case SECTORS_PER_TRACK:
            if (value < 1 || value > MAX_SECTORS_PER_TRACK) return false;
            // The interleave must stay below the sector count.
            if (parameters.interleave() >= value) {
                parameters.setInterleave(static_cast<std::uint16_t>(value - 1));
                redrawn = ParameterRows::ALL;
            }
            parameters.setSectorsPerTrack(value);
            break;
        case WEDGE_SWITCH:
            if (value > 3) return false;
            parameters.setWedgeSwitch(value);
            break;
        case FORMAT_COUNT: parameters.setFormatCount(value); break;
        case VERIFIES_PER_FORMAT: parameters.setVerifiesPerFormat(value); break;
        case INTERLEAVE:
            if (!interleaveInRange(value, parameters.sectorsPerTrack())) return false;
            parameters.setInterleave(value);
            break;
        case START_CYLINDER:
            if (value >= parameters.cylinders()) return false;
            parameters.setStartCylinder(value);
            break;
        case CYLINDERS:
            if (value <= parameters.startCylinder()) return false;
            parameters.setCylinders(value);
            break;
        case HEADS: parameters.setHeads(value); break;
        case LANDING_ZONE: parameters.setLandingZone(value); break;
        case WRITE_PRECOMP_CYLINDER: parameters.setWritePrecompCylinder(value); break;
        case TABLE_NUMBER:
            if (value < 1 || value > MAX_TABLE_NUMBER) return false;
            drive.driveTypes.type[parameters.driveIndex()] = static_cast<std::uint8_t>(value);
            loadRomParameters(p);
            makeParametersActive(p);
            parameters.setStartCylinder(0);
            parameters.setTableNumber(value);
            redrawn = ParameterRows::ALL;
            break;
        default: return false;
    }
    refreshParameterScreen(p, redrawn);
    return true;
}

}  // namespace korvel
