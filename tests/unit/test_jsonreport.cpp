// Texts as the JSON report writes them: always valid UTF-8, whatever code
// units a wxString holds, and objects indented at their depth; and a
// failure's error object, each number under the name of what it means.
#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "app/jsonreport.h"
#include "platform/unicode.h"

using platform::JsonText;

namespace
{

// Builds the text from raw wide units through std::wstring, whose length comes from the list. A
// lone or misplaced surrogate thus reaches JsonText as it is, which a UTF-8 literal could not
// carry.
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

// The pair 0xD83C, 0xDF9B gives 0x10000 + (0x3C << 10) + 0x39B = 0x1F39B, so both spellings of
// that character must end as the same four bytes. A surrogate without its partner becomes EF BF BD
// (U+FFFD), one for each unit: the swapped pair gives two.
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
    // 0x110000 is one past the last code point, 0x10FFFF. The cast lets the braces compile where
    // wchar_t has 16 bits and the value would not fit; there the test has already been skipped at
    // run time.
    EXPECT_EQ("\xEF\xBF\xBD", JsonText(Units({ static_cast<wchar_t>(0x110000) })));
}

TEST(DumpJson, IndentsEveryLineAtItsDepthAndKeepsTextsOnOneLine)
{
    JsonValue driver = { { "name", "Line\nbreak \"q\"" }, { "rates", { 44100 } } };
    // Depth 2 puts four spaces before the outer braces, six before the members and eight before
    // the array's element. The line break inside the name comes out as an escape, so a text cannot
    // disturb the layout, and no newline follows the last brace.
    EXPECT_EQ("    {\n"
              "      \"name\": \"Line\\nbreak \\\"q\\\"\",\n"
              "      \"rates\": [\n"
              "        44100\n"
              "      ]\n"
              "    }",
              DumpJson(driver, 2));
    EXPECT_EQ("\"caf\xC3\xA9\"", DumpJson(JsonValue(JsonText(Units({ 'c', 'a', 'f', 0xE9 }))), 0));
}

struct FailureRow
{
    const char* what;
    DriverFailure::Step step;
    // What the number means depends on the step: an HRESULT for kCreate, an ASIO error for the get
    // steps, seconds for kTimeout, a status for kExit. The init, crash and start rows expect no
    // number at all.
    int64_t code;
    const char* message;
    // Raw bytes that are not valid text, expected as hex under messageBytes: 'a' and 0xFF give
    // "61ff".
    std::string rejected;
    int32_t channel;
    const char* call;
    const char* expected;
};

TEST(FailureJson, EachNumberUnderItsOwnName)
{
    const FailureRow rows[] = {
        { "HRESULT in upper-case hex", DriverFailure::kCreate, 0x800700C1, "", "", -1, "",
          R"({"step":"create","hresult":"0x800700C1"})" },
        { "HRESULT with its leading zeros", DriverFailure::kCreate, 0x00000001, "", "", -1, "",
          R"({"step":"create","hresult":"0x00000001"})" },
        { "named ASIO error", DriverFailure::kChannels, -1000, "", "", -1, "",
          R"({"step":"getChannels","asioError":-1000,"asioErrorName":"ASE_NotPresent"})" },
        { "another named one", DriverFailure::kBufferSizes, -994, "", "", -1, "",
          R"({"step":"getBufferSize","asioError":-994,"asioErrorName":"ASE_NoMemory"})" },
        { "ASIO error without a name", DriverFailure::kSampleRate, 1, "", "", -1, "",
          R"({"step":"getSampleRate","asioError":1,"asioErrorName":null})" },
        { "channel's ASIO error", DriverFailure::kChannelInfo, -998, "", "", 3, "",
          R"({"step":"getChannelInfo","asioError":-998,"asioErrorName":"ASE_InvalidParameter",)"
          R"("channel":3,"direction":"input"})" },
        { "init: the message, no number", DriverFailure::kInit, 0, "", "a\xff", -1, "",
          R"({"step":"init","message":"","messageBytes":"61ff"})" },
        { "time-out in seconds", DriverFailure::kTimeout, 30, "", "", -1, "init",
          R"({"step":"timeout","timeoutSeconds":30,"call":"init"})" },
        { "exit status", DriverFailure::kExit, 3, "", "", -1, "",
          R"({"step":"exit","exitStatus":3})" },
        { "crash: the message, no number", DriverFailure::kCrash, 0,
          "signal 11, Segmentation fault", "", -1, "getChannels",
          R"({"step":"crash","message":"signal 11, Segmentation fault","call":"getChannels"})" },
        { "start", DriverFailure::kStart, 0, "no such file", "", -1, "",
          R"({"step":"start","message":"no such file"})" },
    };
    for ( const FailureRow& row : rows )
    {
        DriverFailure failure;
        failure.step = row.step;
        failure.code = row.code;
        failure.message = row.message;
        failure.rejectedMessage = row.rejected;
        failure.channel = row.channel;
        // Set for each row, yet "direction" is expected only in the row that has a channel; the
        // others show that it does not leak out alone.
        failure.input = true;
        failure.call = row.call;
        // dump() without an argument writes compact JSON, and comparing strings checks the order
        // of the members as well as their values.
        EXPECT_EQ(row.expected, FailureJson(failure).dump()) << row.what;
    }
}

} // anonymous namespace
