// The command line's JSON text: strings keep UTF-8 as it is and escape only what JSON needs,
// and the writer places commas and colons itself.

#include "cliprocess.h"
#include "json.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const std::string AppDir = TORQUILL_APP_DIR;

TEST(JsonString, PassesUtf8AndEscapesOnlyWhatJsonRequires) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"a\nb\rc\td\x01\x1f", "\"a\\nb\\rc\\td\\u0001\\u001f\""},
        {"\x7f/", "\"\x7f/\""},                       // DEL and / need no escape
        {"neu \xc3\xbc.gdc", "\"neu \xc3\xbc.gdc\""}, // 2 bytes
        {"\xe2\x82\xac \xf0\x9f\x9a\x97", "\"\xe2\x82\xac \xf0\x9f\x9a\x97\""}, // 3 and 4 bytes
        // Bytes that are no UTF-8 are single-byte text: the Latin-1 character they stand for.
        {"neu \xfc.gdc", "\"neu \\u00fc.gdc\""},
        {"\xc3", "\"\\u00c3\""},                                  // cut short at the end
        {"\xc3x", "\"\\u00c3x\""},                                // cut short by ASCII
        {"\xc0\x80", "\"\\u00c0\\u0080\""},                       // overlong NUL
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},            // surrogate
        {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""}, // above U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

TEST(JsonWriter, NestsObjectsAndArraysWithCommasInPlace) {
    JsonWriter json;
    json.beginObject()
        .key("n")
        .value(-3)
        .key("list")
        .beginArray()
        .value(1u)
        .beginObject()
        .endObject()
        .strings({"a", "b"})
        .beginArray()
        .endArray()
        .endArray()
        .key("ok")
        .value(true)
        .key("x")
        .number(0.5, "%.9g")
        .key("nan")
        .number(std::numeric_limits<double>::quiet_NaN(), "%.9g")
        .key("s")
        .value("\xc3\xbc")
        .key("none")
        .null()
        .endObject();
    EXPECT_EQ(json.text(), "{\"n\":-3,\"list\":[1,{},[\"a\",\"b\"],[]],\"ok\":true,\"x\":0.5,"
                           "\"nan\":null,\"s\":\"\xc3\xbc\",\"none\":null}");
}

TEST(JsonOutput, CalInfoNamesAUtf8FileAsItIs) {
    CliSandbox box;
    const std::string cal = box.dir.path() + "/neu \xc3\xbc.gdc";
    ASSERT_EQ(box.run({"cal", "new", "--def", AppDir + "/PID4/5/4L60E.def", "--out", cal}).status,
              0);
    const CliRun info = box.run({"cal", "info", cal, "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"file\":\"" + cal + "\""), std::string::npos) << info.out;
}

} // namespace
