// The tool's JSON text: strings of any bytes come out as JSON that a parser reads back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json_writer.h"

namespace korvel::tools {
namespace {

TEST(JsonWriter, AnyBytesBecomeAStringAParserReadsBack) {
    struct Case {
        std::string bytes;
        std::string readBack;
    };
    const Case cases[] = {
        {"drive0.img", "drive0.img"},
        {"a \"quoted\" \\ name", "a \"quoted\" \\ name"},
        {"tab\tline\nend\x01", "tab\tline\nend\x01"},
        {"caf\xc3\xa9 \xe2\x94\x80", "caf\xc3\xa9 \xe2\x94\x80"},            // UTF-8 stays as it is
        {"bad \xff\xc3 \xed\xa0\x80 \xc0\xaf", "bad \xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd "
                                                "\xef\xbf\xbd\xef\xbf\xbd"},  // not UTF-8: U+FFFD a byte
    };
    for (const Case& c : cases) {
        JsonWriter json;
        json.beginObject().key(c.bytes).value(c.bytes).key("n").value(0.25).key("list").beginArray().endArray().endObject();
        nlohmann::json doc;
        ASSERT_NO_THROW(doc = nlohmann::json::parse(json.text())) << json.text();
        EXPECT_EQ(doc.at(c.readBack), c.readBack);
        EXPECT_EQ(doc.at("n"), 0.25);
        EXPECT_TRUE(doc.at("list").empty());
    }
}

}  // namespace
}  // namespace korvel::tools
