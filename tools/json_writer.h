// A small writer of JSON text for the tool's machine-readable output: objects and arrays nested
// by begin/end calls, one member or element a line, two blanks of indent a level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::tools {

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The name of the next member of the object being written.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(std::uint64_t number);
    JsonWriter& value(unsigned number) { return value(std::uint64_t{number}); }
    JsonWriter& value(double number);
    JsonWriter& value(bool truth);
    JsonWriter& null();

    // The document, ended by a line feed once every object and array is closed.
    std::string text() const { return text_ + "\n"; }

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);

    std::string text_;
    std::vector<bool> empty_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;
};

// Text as a JSON string, quotes included: control characters and the quote and backslash
// escaped, bytes that are not UTF-8 given as U+FFFD.
std::string jsonString(std::string_view text);

}  // namespace korvel::tools
