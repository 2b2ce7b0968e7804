// Writing and reading screen records.
#include "platform/host/screen_record.h"

#include <algorithm>
#include <charconv>

#include "platform/host/terminal_glyphs.h"

namespace korvel::host {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Lower case is accepted as well, though formatScreenRecord writes upper case only.
std::optional<std::uint8_t> hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
    if (digit >= 'A' && digit <= 'F') return static_cast<std::uint8_t>(digit - 'A' + 10);
    if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
    return std::nullopt;
}

// Splits UTF-8 into code points; nullopt on a malformed sequence.
std::optional<std::vector<char32_t>> decodeUtf8(std::string_view text) {
    std::vector<char32_t> codePoints;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The top bits of the lead byte give the length: E2h (1110 0010) starts 3 bytes. A stray
        // continuation byte (80h to BFh) or F8h and above gives 0 and is refused.
        const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || at + length > text.size()) return std::nullopt;
        // The mask keeps the lead's payload bits: for length 3, 7Fh >> 3 is 0Fh. So E2 95 91
        // starts as 2, becomes 95h after the second byte and 2551h after the third. A single byte
        // is taken whole, as the shifted mask would cut off bit 6.
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        codePoints.push_back(codePoint);
        at += length;
    }
    return codePoints;
}

// Hands out lines as views into the text it was given, which must therefore outlive both the
// reader and the lines.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool atEnd() const { return at_ >= text_.size(); }
    std::size_t lineNumber() const { return lineNumber_; }
    std::optional<std::string_view> next() {
        if (atEnd()) return std::nullopt;
        const std::size_t newline = text_.find('\n', at_);
        const std::size_t stop = newline == std::string_view::npos ? text_.size() : newline;
        const std::string_view line = text_.substr(at_, stop - at_);
        // Steps over the newline. After a last line without one this lands one past the size,
        // which is why atEnd() compares with >=. A final newline does not produce an extra empty
        // line.
        at_ = stop + 1;
        ++lineNumber_;
        return line;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t lineNumber_ = 0;
};

Diagnostic fail(const LineReader& lines, std::string_view problem) {
    return Diagnostic{"", 0, "line " + std::to_string(lines.lineNumber()) + ": " + std::string(problem)};
}

Outcome<ScreenRecord> parseRecord(LineReader& lines) {
    ScreenRecord record;
    for (unsigned row = 0; row < pc::TEXT_ROWS; ++row) {
        const auto line = lines.next();
        if (!line) return fail(lines, "the record ends inside its text rows");
        const auto glyphs = decodeUtf8(*line);
        if (!glyphs || glyphs->size() != pc::TEXT_COLUMNS) {
            return fail(lines, "a text row must be 80 UTF-8 characters");
        }
        std::copy(glyphs->begin(), glyphs->end(), record.glyphs[row].begin());
    }
    for (unsigned row = 0; row < pc::TEXT_ROWS; ++row) {
        const auto line = lines.next();
        if (!line) return fail(lines, "the record ends inside its attribute rows");
        if (line->size() != 2 * pc::TEXT_COLUMNS) return fail(lines, "an attribute row must be 160 hex digits");
        for (unsigned column = 0; column < pc::TEXT_COLUMNS; ++column) {
            const auto high = hexValue((*line)[2 * column]);
            const auto low = hexValue((*line)[2 * column + 1]);
            if (!high || !low) return fail(lines, "an attribute row must be 160 hex digits");
            record.attributes[row][column] = static_cast<std::uint8_t>(*high << 4 | *low);
        }
    }
    const auto cursorLine = lines.next();
    constexpr std::string_view CURSOR = "cursor ";
    if (!cursorLine || !cursorLine->starts_with(CURSOR)) return fail(lines, "expected \"cursor ROW COLUMN\"");
    const std::string_view numbers = cursorLine->substr(CURSOR.size());
    unsigned row = 0;
    unsigned column = 0;
    const auto rowEnd = std::from_chars(numbers.data(), numbers.data() + numbers.size(), row);
    if (rowEnd.ec != std::errc{} || rowEnd.ptr == numbers.data() + numbers.size() || *rowEnd.ptr != ' ') {
        return fail(lines, "expected \"cursor ROW COLUMN\"");
    }
    const auto columnEnd = std::from_chars(rowEnd.ptr + 1, numbers.data() + numbers.size(), column);
    if (columnEnd.ec != std::errc{} || columnEnd.ptr != numbers.data() + numbers.size() || row > 255 ||
        column > 255) {
        return fail(lines, "expected \"cursor ROW COLUMN\"");
    }
    record.cursor = CursorPosition{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)};
    const auto end = lines.next();
    if (!end || *end != "--") return fail(lines, "expected \"--\" after the cursor line");
    return record;
}

}  // namespace

// `length` counts cells, so the string can have more bytes than that. A row or column beyond the
// screen gives an empty string.
std::string ScreenRecord::text(unsigned rowNumber, unsigned column, unsigned length) const {
    std::string out;
    if (rowNumber >= pc::TEXT_ROWS) return out;
    for (unsigned at = column; at < column + length && at < pc::TEXT_COLUMNS; ++at) {
        appendUtf8(out, glyphs[rowNumber][at]);
    }
    return out;
}

std::string ScreenRecord::row(unsigned rowNumber) const { return text(rowNumber, 0, pc::TEXT_COLUMNS); }

// Unlike text(), a position outside the screen throws std::out_of_range.
std::uint8_t ScreenRecord::attribute(unsigned rowNumber, unsigned column) const {
    return attributes.at(rowNumber).at(column);
}

ScreenRecord recordScreen(std::span<const std::uint8_t, pc::PAGE_BYTES> page, CursorPosition cursor) {
    ScreenRecord record;
    for (unsigned row = 0; row < pc::TEXT_ROWS; ++row) {
        for (unsigned column = 0; column < pc::TEXT_COLUMNS; ++column) {
            // Each cell is two bytes, the character and then its attribute. Row 1, column 2 lies
            // at 2 * (80 + 2) = 164, with its attribute at 165.
            const std::size_t cell = 2 * (row * pc::TEXT_COLUMNS + column);
            record.glyphs[row][column] = cp437Glyph(page[cell]);
            record.attributes[row][column] = page[cell + 1];
        }
    }
    record.cursor = cursor;
    return record;
}

std::string formatScreenRecord(const ScreenRecord& record) {
    std::string out;
    // Room for the longest record, so that the string need not grow: a glyph of the code page
    // table takes at most 3 bytes in UTF-8, which gives 25 * (240 + 1 + 160 + 1) + 32 = 10,082
    // bytes.
    out.reserve(pc::TEXT_ROWS * (3 * pc::TEXT_COLUMNS + 1 + 2 * pc::TEXT_COLUMNS + 1) + 32);
    for (unsigned row = 0; row < pc::TEXT_ROWS; ++row) {
        out += record.row(row);
        out += '\n';
    }
    for (const auto& row : record.attributes) {
        for (std::uint8_t attribute : row) {
            out += HEX_DIGITS[attribute >> 4];
            out += HEX_DIGITS[attribute & 0x0F];
        }
        out += '\n';
    }
    out += "cursor " + std::to_string(record.cursor.row) + " " + std::to_string(record.cursor.column) + "\n--\n";
    return out;
}

Outcome<std::vector<ScreenRecord>> parseScreenRecords(std::string_view text) {
    std::vector<ScreenRecord> records;
    LineReader lines(text);
    while (!lines.atEnd()) {
        records.push_back(KORVEL_TRY(parseRecord(lines)));
    }
    return records;
}

}  // namespace korvel::host
