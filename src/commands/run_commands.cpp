#include "commands/run_commands.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "commands/command_actions.h"
#include "commands/command_scan.h"
#include "core/program.h"
#include "data/file_services.h"

namespace korvel {

namespace {

constexpr std::string_view COMMAND_FILE_EXTENSION = ".cmd";

// The tail from its length byte through its last character; a length byte beyond the 128 bytes
// is held to them.
std::span<const std::uint8_t> tailText(const Program& p) {
    const CommandTailBytes& tail = p.core.commandTail;
    const std::size_t end = std::min<std::size_t>(std::size_t{tail[0]} + 1, tail.size());
    return std::span<const std::uint8_t>(tail).first(end);
}

// The name cut to 40 characters, ".cmd" and a NUL, in the path buffer; returns the path without
// its NUL.
std::string_view buildCommandFilePath(Program& p, std::span<const std::uint8_t> name) {
    auto& path = p.commands.commandFilePath;
    path.fill('\0');
    const std::size_t nameLength = std::min(name.size(), MAX_COMMAND_FILE_NAME);
    std::copy_n(name.begin(), nameLength, path.begin());
    std::copy(COMMAND_FILE_EXTENSION.begin(), COMMAND_FILE_EXTENSION.end(),
              path.begin() + static_cast<std::ptrdiff_t>(nameLength));
    return std::string_view(path.data(), nameLength + COMMAND_FILE_EXTENSION.size());
}

// Opens the named command file and reads its first 255 bytes into the buffer. False when it
// cannot be opened or read (the error has been reported) or holds nothing.
bool readCommandFile(Program& p, std::span<const std::uint8_t> name) {
    CommandFileBuffer& file = p.commands.commandFile;
    file.length = 0;
    file.position = 0;
    const std::string_view path = buildCommandFilePath(p, name);
    const DosResult opened = p.platform.dos.openFile(path, dos_access::READ_WRITE);
    if (opened.failed()) {
        reportFileError(p, opened.errorCode(), path);
        return false;
    }
    const std::uint16_t handle = opened.ax;
    const DosResult read = p.platform.dos.readFile(handle, file.bytes);
    p.platform.dos.closeFile(handle);
    if (read.failed()) {
        reportFileError(p, read.errorCode(), path);
        return false;
    }
    file.length = std::min<std::size_t>(read.ax, file.bytes.size());
    return file.length > 0;
}

// Runs the commands of the file just read; a cf inside it is passed over.
CommandOutcome runCommandFile(Program& p) {
    CommandFileBuffer& file = p.commands.commandFile;
    const auto text = std::span<const std::uint8_t>(file.bytes).first(file.length);
    while (const auto code = findNextCommand(text, file.position)) {
        if (carryOutCommand(p, *code, text, file.position) == CommandOutcome::STOPPED_BY_KEY) {
            return CommandOutcome::STOPPED_BY_KEY;
        }
    }
    return CommandOutcome::CONTINUE;
}

}  // namespace

void runCommands(Program& p) {
    std::size_t& position = p.commands.tailPosition;
    const auto text = tailText(p);
    while (const auto code = findNextCommand(text, position)) {
        CommandOutcome outcome = CommandOutcome::CONTINUE;
        if (*code == CommandCode::COMMAND_FILE) {
            // An empty name is passed over; the tail goes on behind the name in any case.
            const auto name = readArgument(text, position, ArgumentKind::FILE_NAME);
            if (!name.empty() && readCommandFile(p, name)) {
                outcome = runCommandFile(p);
            }
        } else {
            outcome = carryOutCommand(p, *code, text, position);
        }
        if (outcome == CommandOutcome::STOPPED_BY_KEY) {
            return;
        }
    }
}

}  // namespace korvel
