// The lines between a parent and the child that questions a driver for it:
// what one side writes, the other reads back exactly, and a line cut short
// or garbled is refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/childprotocol.h"

namespace
{

// Collects in order what SendAnswers passes to its callback, one string per call, so a test can
// compare the whole output with the expected lines. With channels false only the details line is
// expected.
std::vector<std::string> Sent(const DriverInfo& info, bool channels)
{
    std::vector<std::string> lines;
    ChildProtocol::SendAnswers(info, channels, [&lines](const std::string& line) {
        lines.push_back(line);
    });
    return lines;
}

// Feeds one line into info and hands back the verdict. The failure record is fresh for each call,
// and its step must still be kNone afterwards, so neither an accepted answer nor a refused line
// may pass for a reported failure.
ChildProtocol::Taken Take(const std::string& line, DriverInfo& info)
{
    DriverFailure failure;
    const ChildProtocol::Taken taken = ChildProtocol::TakeLine(line, info, failure);
    EXPECT_EQ(DriverFailure::kNone, failure.step) << line;
    return taken;
}

// What a child sends for a driver with odd answers: a NaN rate, no
// supported rates, an input whose name the locale rejected, and an output
// whose record says it is an input.
const std::vector<std::string> kOddAnswers = {
    R"({"details":{"version":-1,"numInputs":1,"numOutputs":1,"minSize":64,"maxSize":2048,)"
    R"("preferredSize":256,"granularity":-1,"sampleRateBits":9221120237041090560,)"
    R"("outputReady":true,"capabilities":259,"inputLatency":288,"outputLatency":320,)"
    R"("supportedRates":[]}})",
    R"({"channel":{"direction":"input","channel":0,"isInput":true,"isActive":true,"group":0,)"
    R"("type":18,"name":"","rejectedName":"c3a9"}})",
    R"({"channel":{"direction":"output","channel":7,"isInput":true,"isActive":false,)"
    R"("group":-2147483648,"type":41,"name":"000000410000d800","rejectedName":""}})",
};

// The details line of a driver with two inputs, 48 kHz and two rates; the
// cases below make it wrong in one place each.
const std::string kDetails =
    R"({"details":{"version":2,"numInputs":2,"numOutputs":0,"minSize":1,"maxSize":1,)"
    R"("preferredSize":1,"granularity":1,"sampleRateBits":4676829883349860352,)"
    R"("outputReady":false,"capabilities":0,"inputLatency":0,"outputLatency":0,)"
    R"("supportedRates":[44100,48000]}})";

// kDetails with `from` replaced by `to`.
std::string Details(const std::string& from, const std::string& to)
{
    std::string line = kDetails;
    // Only the first match is replaced. A pattern that is not found fails the test here, because
    // the unchanged line is a valid one and the case would otherwise test nothing.
    const std::string::size_type at = line.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if ( at != std::string::npos )
        line.replace(at, from.size(), to);
    return line;
}

} // anonymous namespace

// A driver's identity must survive the trip even when its name holds quotes, a line feed, a
// non-ASCII letter and a lone surrogate, which has no valid UTF-8 form.
TEST(ChildProtocol, TheDriverComesBackAsItWent)
{
    DriverEntry sent;
    const wxString name = wxString::FromUTF8("Caf\xc3\xa9 \"Quoted\" name\n") + wxUniChar(0xD800);
    sent.Describe(name, "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", "C:\\Program Files\\x.dll", 32);
    DriverEntry read;
    ASSERT_TRUE(ChildProtocol::ReadDriverLine(ChildProtocol::DriverLine(sent), read));
    EXPECT_EQ(name, read.GetName());
    EXPECT_EQ(sent.GetClsid(), read.GetClsid());
    EXPECT_EQ(sent.GetPath(), read.GetPath());
    EXPECT_EQ(32, read.GetViewBits());
    // The protocol is read line by line, so the line feed inside the name must not appear raw in
    // the written line; it would split one message into two.
    EXPECT_EQ(std::string::npos, ChildProtocol::DriverLine(sent).find('\n'));
}

TEST(ChildProtocol, AnswersComeBackAsTheyWent)
{
    // The three lines build up one DriverInfo: the details first, then each channel added to the
    // list its direction names.
    DriverInfo info;
    for ( const std::string& line : kOddAnswers )
        ASSERT_EQ(ChildProtocol::kAnswer, Take(line, info)) << line;
    // Sending again must give the same bytes in the same order: details, inputs, outputs. This
    // also proves that the rate travels as its bit pattern, since a NaN written as a decimal
    // number could not come back exactly.
    EXPECT_EQ(kOddAnswers, Sent(info, true));
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(info.sampleRate));
    EXPECT_TRUE(info.supportedRates.IsEmpty());
    // Bytes the locale could not decode travel as two hex digits each, so "c3a9" becomes the bytes
    // C3 A9, while the name itself stays empty.
    EXPECT_EQ("\xc3\xa9", info.inputChannels[0].rejectedName);
    EXPECT_TRUE(info.inputChannels[0].name.empty());
    // The direction picks the list, not the record's own isInput. This record claims to be an
    // input, yet it belongs in outputChannels and keeps its claim.
    EXPECT_EQ(7, info.outputChannels[0].channel);
    EXPECT_TRUE(info.outputChannels[0].isInput);
    // A name is written as eight hex digits per character: 00000041 is A and 0000d800 is the lone
    // surrogate.
    EXPECT_EQ(wxString(L"A") + wxUniChar(0xD800), info.outputChannels[0].name);
    // The details promised one input and one output, and one of each has arrived.
    EXPECT_TRUE(ChildProtocol::IsComplete(info, true));
    // Below level 3 the channels stay in the child.
    EXPECT_EQ(std::vector<std::string>(1, kOddAnswers[0]), Sent(info, false));

    DriverInfo rates;
    ASSERT_EQ(ChildProtocol::kAnswer, Take(kDetails, rates));
    EXPECT_EQ(48000.0, rates.sampleRate);
    ASSERT_EQ(2u, rates.supportedRates.GetCount());
    EXPECT_EQ(48000, rates.supportedRates[1]);
    EXPECT_EQ(std::vector<std::string>(1, kDetails), Sent(rates, true));
    // Two inputs promised, none came.
    EXPECT_FALSE(ChildProtocol::IsComplete(rates, true));
    // Without channels the details line alone makes the answer complete, so the two missing inputs
    // do not matter.
    EXPECT_TRUE(ChildProtocol::IsComplete(rates, false));
}

// A failure crosses as a line of its own kind, and TakeLine tells it from an answer by returning
// kFailure and filling the failure record.
TEST(ChildProtocol, AFailureComesBackAsItWent)
{
    DriverFailure sent;
    sent.step = DriverFailure::kChannelInfo;
    sent.code = -1000;
    sent.channel = 3;
    sent.input = true;
    sent.message = wxString::FromUTF8("no device \xe2\x82\xac");
    // The explicit length keeps the NUL and the x behind it; built from the bare literal the
    // string would end after its first byte. The bytes FF 00 78 must all come back.
    sent.rejectedMessage = std::string("\xff\0x", 3);
    sent.call = "getChannelInfo";
    DriverFailure read;
    DriverInfo info;
    ASSERT_EQ(ChildProtocol::kFailure,
              ChildProtocol::TakeLine(ChildProtocol::FailureLine(sent), info, read));
    EXPECT_EQ(sent.step, read.step);
    EXPECT_EQ(sent.code, read.code);
    EXPECT_EQ(sent.channel, read.channel);
    EXPECT_EQ(sent.input, read.input);
    EXPECT_EQ(sent.message, read.message);
    EXPECT_EQ(sent.rejectedMessage, read.rejectedMessage);
    EXPECT_EQ(sent.call, read.call);
}

TEST(ChildProtocol, AGarbledLineIsRefusedWhole)
{
    // Each entry is wrong in one respect: structure, field set, type, range or hex text. The
    // numbers sit just outside what the fields hold: 2147483648 is one above the largest 32-bit
    // signed value, 18446744073709551616 is 2 to the 64th, and 4294967296 would become 0 if cut to
    // 32 bits.
    const std::string kAnswers[] = {
        kDetails.substr(0, kDetails.size() - 1),                      // cut short
        kDetails.substr(0, kDetails.find(",\"supportedRates\"")) + "}}", // a field missing
        Details("\"outputLatency\":0,", "\"outputLatency\":0,\"more\":1,"),
        Details("\"version\":2", "\"version\":\"2\""),
        Details("\"version\":2", "\"version\":2.5"),
        Details("\"version\":2", "\"version\":2147483648"),
        Details("\"version\":2", "\"version\":-2147483649"),
        Details("\"version\":2", "\"version\":1e400"),
        Details("\"outputReady\":false", "\"outputReady\":0"),
        Details("4676829883349860352", "-5"),
        Details("4676829883349860352", "18446744073709551616"),
        Details("[44100,48000]", "[44100,\"48000\"]"),
        Details("[44100,48000]", "[44100,4294967296]"),
        Details("[44100,48000]", "44100"),
        Details("{\"details\":", "{\"detail\":"),
        Details("}}", "},\"channel\":{}}"),                       // two lines in one
        R"({"channel":{"direction":"input","channel":0,"isInput":true,"isActive":true,)"
        R"("group":0,"type":18,"name":"4","rejectedName":""}})",   // half a unit
        R"({"channel":{"direction":"input","channel":0,"isInput":true,"isActive":true,)"
        R"("group":0,"type":18,"name":"0000004g","rejectedName":""}})", // no hex digit
        R"({"channel":{"direction":"input","channel":0,"isInput":true,"isActive":true,)"
        R"("group":0,"type":18,"name":"","rejectedName":"c3a"}})", // half a byte
        R"({"channel":{"direction":"up","channel":0,"isInput":true,"isActive":true,)"
        R"("group":0,"type":18,"name":"","rejectedName":""}})",
        R"({"channel":{"direction":"input","channel":0,"isInput":true,"isActive":true,)"
        R"("group":0,"type":18,"name":""}})",
        "{\"channel\":{\"direction\":\"input\",\"name\":\"\xff\"}}", // no UTF-8
        "{\"details\":[]}",
        "[]",
        "printed",
        "",
    };
    for ( const std::string& line : kAnswers )
    {
        DriverInfo info;
        // Start from a good details line, so that the check below can show a refused line changed
        // nothing. A reader that stored fields while still parsing would leave a mix of old and
        // new values.
        ASSERT_EQ(ChildProtocol::kAnswer, Take(kOddAnswers[0], info));
        EXPECT_EQ(ChildProtocol::kRefused, Take(line, info)) << line;
        // Asking for channels as well shows that a refused channel line added no half-filled
        // record to either list.
        EXPECT_EQ(std::vector<std::string>(1, kOddAnswers[0]), Sent(info, true)) << line;
    }

    // Failure lines are held to the same strictness: the step must be within range, no field may
    // be absent, the code must fit 64 signed bits (9223372036854775808 is one too many), and text
    // must be hex digits.
    static const char* const kFailures[] = {
        R"({"failed":{"step":0,"code":0,"channel":-1,"input":false,"message":"",)"
        R"("rejectedMessage":"","call":""}})",                     // no step
        R"({"failed":{"step":12,"code":0,"channel":-1,"input":false,"message":"",)"
        R"("rejectedMessage":"","call":""}})",                     // past the last step
        R"({"failed":{"step":2,"code":0,"channel":-1,"input":false,"message":"",)"
        R"("rejectedMessage":""}})",
        R"({"failed":{"step":2,"code":9223372036854775808,"channel":-1,"input":false,)"
        R"("message":"","rejectedMessage":"","call":""}})",
        R"({"failed":{"step":2,"code":0,"channel":-1,"input":false,"message":"zz",)"
        R"("rejectedMessage":"","call":""}})",
    };
    for ( const char* line : kFailures )
    {
        DriverInfo info;
        DriverFailure failure;
        EXPECT_EQ(ChildProtocol::kRefused, ChildProtocol::TakeLine(line, info, failure)) << line;
        // The failure record must stay untouched too, or a caller that looks at the step would
        // report a failure the child never sent.
        EXPECT_EQ(DriverFailure::kNone, failure.step) << line;
    }

    DriverEntry entry;
    // Known values put in beforehand reveal a partial read: some of the lines below carry a valid
    // empty name, which would replace "kept" if it were stored before the whole line had been
    // checked.
    entry.Describe("kept", "{X}", "/p", 64);
    // In turn: no path, a view given as text, an extra field, a wrong outer key, a name of seven
    // hex digits where eight make a character, and a missing closing brace.
    static const char* const kDrivers[] = {
        R"({"driver":{"view":64,"name":"","clsid":""}})",
        R"({"driver":{"view":"64","name":"","clsid":"","path":""}})",
        R"({"driver":{"view":64,"name":"","clsid":"","path":"","more":""}})",
        R"({"drive":{"view":64,"name":"","clsid":"","path":""}})",
        R"({"driver":{"view":64,"name":"0000006","clsid":"","path":""}})",
        R"({"driver":{"view":64,"name":"","clsid":"","path":""})",
    };
    for ( const char* line : kDrivers )
    {
        EXPECT_FALSE(ChildProtocol::ReadDriverLine(line, entry)) << line;
        EXPECT_EQ("kept", entry.GetName()) << line;
    }
}

// The channel word, as the child's crash-safe writer spells it; anything
// else is refused and leaves the reader's values alone.
TEST(ChildProtocol, ReadsTheChannelWordAndNothingElse)
{
    // These starting values differ from the first expected result, so both must really be written
    // by the call.
    bool input = false;
    int32_t index = -1;
    ASSERT_TRUE(ChildProtocol::ReadChannelWord("channel input 70000", input, index));
    EXPECT_TRUE(input);
    EXPECT_EQ(70000, index);
    // The largest 32-bit signed value is still accepted; 2147483648, one more, is among the
    // refused words below.
    ASSERT_TRUE(ChildProtocol::ReadChannelWord("channel output 2147483647", input, index));
    EXPECT_FALSE(input);
    EXPECT_EQ(2147483647, index);

    // The spelling is exact: one space between the words, plain digits without a sign, and nothing
    // after them. Other words the child may write, such as "returned", are no channel words
    // either.
    static const char* const kRefused[] = {
        "channel input", "channel input ", "channel input -1", "channel input +3",
        "channel input 3 ", "channel input 2147483648", "channel input 99999999999",
        "channel sideways 3", "channel  input 3", "in getChannelInfo", "returned", "",
    };
    for ( const char* line : kRefused )
    {
        // Set again for each line, so that a value changed by one refused word cannot hide behind
        // the next.
        input = true;
        index = 7;
        EXPECT_FALSE(ChildProtocol::ReadChannelWord(line, input, index)) << line;
        EXPECT_TRUE(input) << line;
        EXPECT_EQ(7, index) << line;
    }
}
