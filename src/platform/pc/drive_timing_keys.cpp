/*
 * Turns drive timing values into text and back, with the key deciding whether a value is a plain
 * count or a time. Times are held in whole microseconds: printing uses milliseconds, while parsing
 * accepts either unit and refuses what it cannot hold exactly. Malformed text comes back as a
 * diagnostic that names the key and quotes the input.
 */
#include "platform/pc/drive_timing_keys.h"

#include "platform/pc/machine_text.h"

namespace korvel::pc {

namespace {

constexpr std::uint64_t LONGEST_TIME = 10'000'000;  // microseconds: ten seconds
constexpr std::uint64_t LARGEST_COUNT = 100'000;

}  // namespace

std::string timingValueText(const DriveTimingKey& key, std::uint32_t value) {
    if (!key.time) return std::to_string(value);
    std::string text = std::to_string(value / 1000);
    if (const unsigned fraction = value % 1000; fraction != 0) {
        // Adding 1000 keeps the leading zeros: 5 gives "1005", then "005", and prints as 0.005 ms.
        // The fraction is not zero, so the trimming below stops at a digit.
        std::string digits = std::to_string(1000 + fraction).substr(1);
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text + " ms";
}

Outcome<std::uint32_t> parseTimingValue(const DriveTimingKey& key, std::string_view text) {
    const auto fields = words(text);
    if (!key.time) {
        const auto count = fields.size() == 1 ? decimalNumber(fields[0], LARGEST_COUNT) : std::nullopt;
        // Only the spindle speed refuses 0; zero format revolutions are accepted.
        if (!count || (key.field == &DriveTimingParameters::spindleRpm && *count == 0)) {
            return Diagnostic{"", 0, "malformed " + std::string(key.name) + " " + quoted(text) + " (a number" +
                                         (key.field == &DriveTimingParameters::spindleRpm ? " above 0)" : ")")};
        }
        return static_cast<std::uint32_t>(*count);
    }
    const auto fail = [&] {
        return Diagnostic{"", 0, "malformed " + std::string(key.name) + " " + quoted(text) + " (a time such as 10 ms, 2.2 ms or 300 us)"};
    };
    if (fields.size() != 2 || (fields[1] != "ms" && fields[1] != "us")) return fail();
    const std::string_view number = fields[0];
    const std::size_t point = number.find('.');
    const auto whole = decimalNumber(number.substr(0, point), LONGEST_TIME);
    if (!whole) return fail();
    if (fields[1] == "us") {
        // A microsecond is the smallest step stored, so a fraction of one is refused, not rounded.
        if (point != std::string_view::npos) return fail();
        return static_cast<std::uint32_t>(*whole);
    }
    // Milliseconds to the microsecond: at most three places after the point.
    std::uint64_t microseconds = *whole * 1000;
    if (point != std::string_view::npos) {
        const std::string_view places = number.substr(point + 1);
        if (places.empty() || places.size() > 3) return fail();
        const auto fraction = decimalNumber(places, 999);
        if (!fraction) return fail();
        std::uint64_t scale = 1;
        // Scales by the places written: ".2" becomes 2 * 100 = 200 us and ".25" becomes 25 * 10 =
        // 250 us.
        for (std::size_t i = places.size(); i < 3; ++i) scale *= 10;
        microseconds += *fraction * scale;
    }
    // The earlier limit applied to the number as written; 20000 ms is only over the limit once it
    // is 20,000,000 us.
    if (microseconds > LONGEST_TIME) return fail();
    return static_cast<std::uint32_t>(microseconds);
}

}  // namespace korvel::pc
