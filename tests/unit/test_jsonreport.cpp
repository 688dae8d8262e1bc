// Texts as the JSON report writes them: always valid UTF-8, whatever code
// units a wxString holds, and objects indented at their depth.
#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "app/jsonreport.h"

namespace
{

wxString Units(std::initializer_list<wchar_t> units)
{
    return wxString(std::wstring(units));
}

struct TextRow
{
    const char* what;
    wxString text;
    std::string utf8;
};

TEST(JsonText, IsUtf8WithEveryUnitThatIsNoCharacterReplaced)
{
    const TextRow rows[] = {
        { "ascii and controls", "a\n\"b\"\t", "a\n\"b\"\t" },
        { "two-byte", Units({ 0xE9 }), "\xC3\xA9" },
        { "three-byte", Units({ 0x20AC }), "\xE2\x82\xAC" },
        { "beyond the BMP, one unit", Units({ 0x1F39B }), "\xF0\x9F\x8E\x9B" },
        { "beyond the BMP, a pair", Units({ 0xD83C, 0xDF9B }), "\xF0\x9F\x8E\x9B" },
        { "lone high surrogate at the end", Units({ 'a', 0xD800 }), "a\xEF\xBF\xBD" },
        { "lone low surrogate", Units({ 0xDC00, 'b' }), "\xEF\xBF\xBD" "b" },
        { "pair in the wrong order", Units({ 0xDF9B, 0xD83C }), "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "empty", wxString(), "" },
    };
    for ( const TextRow& row : rows )
        EXPECT_EQ(row.utf8, JsonText(row.text)) << row.what;
}

TEST(JsonText, BeyondUnicodeIsReplaced)
{
    // Only 32-bit wide text can hold such a unit.
    if ( sizeof(wchar_t) < 4 )
        GTEST_SKIP();
    EXPECT_EQ("\xEF\xBF\xBD", JsonText(Units({ static_cast<wchar_t>(0x110000) })));
}

TEST(DumpJson, IndentsEveryLineAtItsDepthAndKeepsTextsOnOneLine)
{
    JsonValue driver = { { "name", "Line\nbreak \"q\"" }, { "rates", { 44100 } } };
    EXPECT_EQ("    {\n"
              "      \"name\": \"Line\\nbreak \\\"q\\\"\",\n"
              "      \"rates\": [\n"
              "        44100\n"
              "      ]\n"
              "    }",
              DumpJson(driver, 2));
    EXPECT_EQ("\"caf\xC3\xA9\"", DumpJson(JsonValue(JsonText(Units({ 'c', 'a', 'f', 0xE9 }))), 0));
}

} // anonymous namespace
