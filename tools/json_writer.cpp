/*
 * Builds indented JSON text by appending to one string. Each value, key and opening bracket first
 * goes through beforeValue, which adds whatever comma, line break and indent the place calls for.
 * The state behind this is a stack with one flag per open object or array, and a flag saying that
 * a key has just been written. Calls must nest properly, with a key before each member of an
 * object; nothing here checks that.
 */
#include "json_writer.h"

#include <charconv>
#include <cmath>

namespace korvel::tools {

namespace {

// The length of the UTF-8 sequence that starts `text`, or 0 when it is not one.
std::size_t utf8Length(std::string_view text) {
    // Reads the first byte unasked, so `text` must not be empty. Leads 80h to C1h and F5h upwards
    // start no valid sequence and give 0.
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                              : 0;
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    }
    // The second byte settles the cases that the lead leaves open: E2 82 AC is accepted with
    // length 3, while ED A0 80 encodes a surrogate and gives 0.
    const auto second = static_cast<unsigned char>(length > 1 ? text[1] : 0);
    // Overlong forms, UTF-16 surrogates and values beyond U+10FFFF are not UTF-8.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string jsonString(std::string_view text) {
    constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        const std::size_t length = utf8Length(text);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20) {
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        } else if (length == 0) {
            out += "\\ufffd";
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return out + "\"";
}

void JsonWriter::beforeValue() {
    // The key has already placed the comma and the indent, so its value follows on the same line.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // The outermost value has nothing before it and no indent.
    if (empty_.empty()) return;
    if (!empty_.back()) text_ += ',';
    empty_.back() = false;
    text_ += '\n';
    text_.append(2 * empty_.size(), ' ');
}

void JsonWriter::open(char bracket) {
    // Must run before the push, so that the comma and indent are those of the enclosing level.
    beforeValue();
    text_ += bracket;
    empty_.push_back(true);
}

void JsonWriter::close(char bracket) {
    // Needs a matching open call, as the stack must not be empty here. An object without members
    // closes on the same line as {}, and otherwise the bracket lines up with the line that opened
    // it.
    const bool wasEmpty = empty_.back();
    empty_.pop_back();
    if (!wasEmpty) {
        text_ += '\n';
        text_.append(2 * empty_.size(), ' ');
    }
    text_ += bracket;
}

JsonWriter& JsonWriter::beginObject() {
    open('{');
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    close('}');
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    open('[');
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    text_ += jsonString(name);
    text_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    beforeValue();
    text_ += jsonString(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t number) {
    beforeValue();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    // JSON has no infinities or NaN; the shortest text that reads back as the same double.
    if (!std::isfinite(number)) return null();
    beforeValue();
    // The longest shortest form of a double has 24 characters, so 32 are enough. Whole numbers
    // come out without a point: 1.0 gives 1.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text_.append(digits, end);
    return *this;
}

JsonWriter& JsonWriter::value(bool truth) {
    beforeValue();
    text_ += truth ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    text_ += "null";
    return *this;
}

}  // namespace korvel::tools
