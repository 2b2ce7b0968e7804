#include "core/config_file.h"

#include <algorithm>

#include "core/program.h"
#include "ui/decimal.h"
#include "ui/key_codes.h"

namespace korvel {
namespace {

constexpr std::string_view CONFIG_FILE_NAME = "config.txt";
constexpr std::uint8_t COLON = ':';
// A line end must turn up within this many bytes of where its search starts.
constexpr std::size_t LINE_SEARCH_BYTES = 80;
constexpr std::uint8_t ACCESS_READ = 0;

constexpr std::size_t LINE_ADAPTER_OVERRIDE = 21;
constexpr std::size_t LINE_ADAPTER_CHOICE = 27;
constexpr std::size_t LINE_INTERLEAVE = 32;
constexpr std::size_t LINE_FORMAT_COUNT = 33;
constexpr std::size_t LINE_VERIFIES = 34;
constexpr std::size_t LINE_FIRST_COLOUR = 5;

std::span<const std::uint8_t> configText(const Program& p) {
    return std::span<const std::uint8_t>(p.core.configBuffer).first(p.core.configLength);
}

// Reads up to `bytes` bytes of config.txt into the start of the shared buffer; false when the file
// cannot be opened. The buffer keeps what an earlier, longer reading put beyond them.
bool readConfigFile(Program& p, std::size_t bytes) {
    const DosResult opened = p.platform.dos.openFile(CONFIG_FILE_NAME, ACCESS_READ);
    if (opened.failed()) return false;
    const DosResult read =
        p.platform.dos.readFile(opened.ax, std::span<std::uint8_t>(p.core.configBuffer).first(bytes));
    p.platform.dos.closeFile(opened.ax);
    if (!read.failed()) p.core.configLength = std::max<std::size_t>(p.core.configLength, read.ax);
    return true;
}

// The value of line `line` (1-based), or nothing when the line is missing.
std::optional<std::uint16_t> configLineValue(Program& p, std::size_t line) {
    const std::optional<std::size_t> start = findConfigLine(configText(p), line - 1);
    if (!start) return std::nullopt;
    const std::optional<ConfigValue> v = readConfigValue(configText(p), *start);
    if (!v) return std::nullopt;
    return v->value;
}

}  // namespace

std::optional<std::size_t> findConfigLine(std::span<const std::uint8_t> text, std::size_t n) {
    std::size_t position = 0;
    for (std::size_t found = 0; found < n; ++found) {
        const std::size_t searchEnd = std::min(text.size(), position + LINE_SEARCH_BYTES);
        std::size_t end = position;
        while (end < searchEnd && text[end] != CARRIAGE_RETURN) ++end;
        if (end == searchEnd) return std::nullopt;
        position = end + 1;
    }
    // After the last line end comes its line feed.
    return n == 0 ? 0 : position + 1;
}

std::optional<ConfigValue> readConfigValue(std::span<const std::uint8_t> text, std::size_t position) {
    std::size_t colon = std::min(position, text.size());
    while (colon < text.size() && text[colon] != COLON) ++colon;
    if (colon == text.size()) return std::nullopt;

    std::size_t end = colon + 1;
    while (end < text.size() && text[end] != CARRIAGE_RETURN) ++end;
    // A value whose line does not end within the bytes read may be cut short: the line is missing.
    if (end == text.size()) return std::nullopt;
    const std::size_t count = end - (colon + 1);
    if (count == 0) return ConfigValue{0, end};

    const DecimalParse parsed = parseDecimal(text.subspan(colon + 1, count), count);
    return ConfigValue{parsed.valid ? parsed.value : std::uint16_t{0}, end};
}

void readStartupConfig(Program& p) {
    if (!readConfigFile(p, CONFIG_BUFFER_BYTES)) return;
    // A missing line ends the reading; the settings not yet read keep their values.
    const std::optional<std::uint16_t> override = configLineValue(p, LINE_ADAPTER_OVERRIDE);
    if (!override) return;
    p.core.startupConfig.adapterOverride = static_cast<std::uint8_t>(*override);
    const std::optional<std::uint16_t> choice = configLineValue(p, LINE_ADAPTER_CHOICE);
    if (!choice) return;
    p.core.startupConfig.adapterChoice = static_cast<std::uint8_t>(*choice);
    const std::optional<std::uint16_t> interleave = configLineValue(p, LINE_INTERLEAVE);
    if (!interleave) return;
    p.drive.parameters.setInterleave(*interleave);
    const std::optional<std::uint16_t> formats = configLineValue(p, LINE_FORMAT_COUNT);
    if (!formats) return;
    p.drive.parameters.setFormatCount(*formats);
    const std::optional<std::uint16_t> verifies = configLineValue(p, LINE_VERIFIES);
    if (!verifies) return;
    p.drive.parameters.setVerifiesPerFormat(*verifies);
}

void readConfigColours(Program& p) {
    if (!readConfigFile(p, CONFIG_COLOUR_READ_BYTES)) return;
    const std::optional<std::size_t> start = findConfigLine(configText(p), LINE_FIRST_COLOUR - 1);
    if (!start) return;

    // Eight values in turn, each reading on from where the previous one stopped. When the data
    // runs out of colons first, the built-in scheme stays.
    std::array<std::uint8_t, 8> c{};
    std::size_t position = *start;
    for (std::uint8_t& colour : c) {
        const std::optional<ConfigValue> v = readConfigValue(configText(p), position);
        if (!v) return;
        colour = static_cast<std::uint8_t>(v->value);
        position = v->next;
    }
    const auto attribute = [](unsigned background, unsigned foreground) {
        return static_cast<std::uint8_t>(background * 16 + foreground);
    };
    ColourScheme& s = p.ui.colours;
    s.blank = attribute(c[0], 0);
    s.normalText = attribute(c[0], c[1]);
    s.label = attribute(c[0], c[1]);
    s.menuBox = attribute(c[2], c[0]);
    s.highlight = attribute(c[3], c[4]);
    s.helpWindow = attribute(c[5], 0);
    s.helpText = attribute(c[5], c[6]);
    s.helpBorder = attribute(c[7], c[0]);
}

}  // namespace korvel
