#include "commands/command_scan.h"

namespace korvel {

std::optional<CommandCode> findNextCommand(std::span<const std::uint8_t>, std::size_t&) {
    return std::nullopt;  // TODO: not built yet
}

std::span<const std::uint8_t> readArgument(std::span<const std::uint8_t>, std::size_t&,
                                           ArgumentKind) {
    return {};  // TODO: not built yet
}

}  // namespace korvel
