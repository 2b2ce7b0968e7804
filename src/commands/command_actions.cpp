#include "commands/command_actions.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "commands/command_scan.h"
#include "core/program.h"
#include "data/archive.h"
#include "data/data_files.h"
#include "data/drive_log.h"
#include "data/drive_switch.h"
#include "data/file_services.h"
#include "drive/drive_parameters.h"
#include "drive/parameter_tables.h"
#include "engine/perform_test.h"
#include "ui/decimal.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

// The value of the argument's leading digits, 0 when it begins with another character. None for
// an empty argument or a value above 65535: such a command is passed over.
std::optional<std::uint16_t> numberArgument(std::span<const std::uint8_t> text, std::size_t& position) {
    const auto argument = readArgument(text, position, ArgumentKind::NUMBER);
    if (argument.empty()) {
        return std::nullopt;
    }
    const DecimalParse parsed = parseDecimal(argument, argument.size());
    // parseDecimal stops on the digit that took the value above 65535.
    if (parsed.stop < argument.size() && isDecimalDigit(argument[parsed.stop])) {
        return std::nullopt;
    }
    return parsed.value;
}

// The file-name argument as text; an empty one is passed over.
std::optional<std::string_view> nameArgument(std::span<const std::uint8_t> text,
                                             std::size_t& position) {
    const auto argument = readArgument(text, position, ArgumentKind::FILE_NAME);
    if (argument.empty()) {
        return std::nullopt;
    }
    return asText(argument);
}

// dn: only drives 0 and 1 exist for the tables and the BIOS.
void selectDrive(Program& p, std::uint16_t number) {
    const auto drive = static_cast<std::uint8_t>(number & 0xFF);
    if (drive > 1) {
        return;
    }
    DriveParameters& parameters = p.drive.parameters;
    parameters.setCurrentDrive(drive);
    selectBiosDrive(p.drive);
    syncTableNumber(p.drive);
    reloadDriveLog(p);
    loadRomParameters(p);
    makeParametersActive(p);
    parameters.setStartCylinder(0);
}

// il: the parameter screen's rule, 1 to sectors per track - 1, so the format table stays sound.
void setInterleave(Program& p, std::uint16_t number) {
    const std::uint16_t interleave = number & 0xFF;
    DriveParameters& parameters = p.drive.parameters;
    if (interleaveInRange(interleave, parameters.sectorsPerTrack())) {
        parameters.setInterleave(interleave);
    }
}

const TestCommand* findTestCommand(CommandCode code) {
    const auto found = std::ranges::find(TEST_COMMANDS, code, &TestCommand::code);
    return found == std::end(TEST_COMMANDS) ? nullptr : &*found;
}

CommandOutcome runTest(Program& p, const TestCommand& command) {
    p.engine.run.kind = command.kind;
    performTest(p);
    const bool stopsFile = command.keyStopEndsFile && p.engine.run.abortedByKey;
    return stopsFile ? CommandOutcome::STOPPED_BY_KEY : CommandOutcome::CONTINUE;
}

}  // namespace

CommandOutcome carryOutCommand(Program& p, CommandCode code, std::span<const std::uint8_t> text,
                               std::size_t& position) {
    if (const TestCommand* test = findTestCommand(code)) return runTest(p, *test);
    switch (code) {
        case CommandCode::COMMAND_FILE:
            break;  // honoured in the command tail only
        case CommandCode::LOAD_PARAMETERS:
            if (const auto name = nameArgument(text, position)) {
                setBaseNames(p.data, *name);
                // The load itself syncs the table number, reloads the drive log and makes the
                // parameters active.
                loadDataFile(p, FileKind::DRIVE_PARAMETERS);
            }
            break;
        case CommandCode::DEFAULT_PARAMETERS:
            restoreStartupDrive(p);
            break;
        case CommandCode::VERIFIES_PER_FORMAT:
            if (const auto number = numberArgument(text, position)) {
                p.drive.parameters.setVerifiesPerFormat(*number);
                p.drive.quickTest.normalVerifiesPerFormat = *number;
            }
            break;
        case CommandCode::DRIVE_NUMBER:
            if (const auto number = numberArgument(text, position)) {
                selectDrive(p, *number);
            }
            break;
        case CommandCode::LOAD_BAD_TRACKS:
            if (const auto name = nameArgument(text, position)) {
                setBaseNames(p.data, *name);
                loadDataFile(p, FileKind::BAD_TRACKS);
            }
            break;
        case CommandCode::SAVE_BAD_TRACKS:
            if (const auto name = nameArgument(text, position)) {
                setBaseNames(p.data, *name);
                saveDataFile(p, FileKind::BAD_TRACKS);
            }
            break;
        case CommandCode::SAVE_ARCHIVE:
            appendArchive(p);
            break;
        case CommandCode::ENABLE_DRIVE_LOG:
            p.data.listFromUserFile = false;
            p.data.driveLogActive = true;
            reloadDriveLog(p);
            break;
        case CommandCode::INTERLEAVE:
            if (const auto number = numberArgument(text, position)) {
                setInterleave(p, *number);
            }
            break;
        case CommandCode::FORMAT:
        case CommandCode::DEST_RW_TEST:
        case CommandCode::FORMAT_RW_TEST:
        case CommandCode::NON_DEST_VERIFY:
            break;  // the commands of TEST_COMMANDS, run above
    }
    return CommandOutcome::CONTINUE;
}

}  // namespace korvel
