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

std::vector<std::string> Sent(const DriverInfo& info, bool channels)
{
    std::vector<std::string> lines;
    ChildProtocol::SendAnswers(info, channels, [&lines](const std::string& line) {
        lines.push_back(line);
    });
    return lines;
}

// What a child sends for a driver with odd answers: a NaN rate, no
// supported rates, an input whose name the locale rejected, and an output
// whose record says it is an input.
const std::vector<std::string> kOddAnswers = {
    "details -1 1 1 64 2048 256 -1 9221120237041090560 1 259 288 320 -",
    "channel in 0 1 1 0 18 - c3a9",
    "channel out 7 1 0 -2147483648 41 000000410000d800 -",
};

} // anonymous namespace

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
    EXPECT_EQ(std::string::npos, ChildProtocol::DriverLine(sent).find('\n'));
}

TEST(ChildProtocol, AnswersComeBackAsTheyWent)
{
    DriverInfo info;
    for ( const std::string& line : kOddAnswers )
        ASSERT_TRUE(ChildProtocol::TakeAnswer(line, info)) << line;
    EXPECT_EQ(kOddAnswers, Sent(info, true));
    EXPECT_TRUE(std::isnan(info.sampleRate));
    EXPECT_TRUE(info.supportedRates.IsEmpty());
    EXPECT_EQ("\xc3\xa9", info.inputChannels[0].rejectedName);
    EXPECT_TRUE(info.inputChannels[0].name.empty());
    EXPECT_EQ(7, info.outputChannels[0].channel);
    EXPECT_TRUE(info.outputChannels[0].isInput);
    EXPECT_EQ(wxString(L"A") + wxUniChar(0xD800), info.outputChannels[0].name);
    EXPECT_TRUE(ChildProtocol::IsComplete(info, true));
    // Below level 3 the channels stay in the child.
    EXPECT_EQ(std::vector<std::string>(1, kOddAnswers[0]), Sent(info, false));

    DriverInfo rates;
    ASSERT_TRUE(ChildProtocol::TakeAnswer("details 2 2 0 1 1 1 1 4676829883349860352 0 0 0 0 "
                                        "44100,48000", rates));
    EXPECT_EQ(48000.0, rates.sampleRate);
    ASSERT_EQ(2u, rates.supportedRates.GetCount());
    EXPECT_EQ(48000, rates.supportedRates[1]);
    // Two inputs promised, none came.
    EXPECT_FALSE(ChildProtocol::IsComplete(rates, true));
    EXPECT_TRUE(ChildProtocol::IsComplete(rates, false));
}

TEST(ChildProtocol, AFailureComesBackAsItWent)
{
    DriverFailure sent;
    sent.step = DriverFailure::kChannelInfo;
    sent.code = -1000;
    sent.channel = 3;
    sent.input = true;
    sent.message = wxString::FromUTF8("no device \xe2\x82\xac");
    sent.rejectedMessage = std::string("\xff\0x", 3);
    sent.call = "getChannelInfo";
    DriverFailure read;
    ASSERT_TRUE(ChildProtocol::TakeFailure(ChildProtocol::FailureLine(sent), read));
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
    static const char* const kAnswers[] = {
        "details -1 1 1 64 2048 256 -1 9221120237041090560 1 259 288",   // cut short
        "details -1 1 1 64 2048 256 -1 9221120237041090560 1 259 288 320 - more",
        "details x 1 1 64 2048 256 -1 0 1 259 288 320 -",
        "details 2147483648 1 1 64 2048 256 -1 0 1 259 288 320 -",
        "details -1 1 1 64 2048 256 -1 -5 1 259 288 320 -",
        "details -1 1 1 64 2048 256 -1 0 1 259 288 320 44100,",
        "details -1 1 1 64 2048 256 -1 0 1 259 288 320  ",
        "channel in 0 1 1 0 18 4 -",              // half a unit
        "channel in 0 1 1 0 18 0000004g -",        // no hex digit
        "channel in 0 1 1 0 18 - c3a",             // half a byte
        "channel up 0 1 1 0 18 - -",
        "channel in 0 1 1 0 18 -",
        "printed",
        "",
    };
    for ( const char* line : kAnswers )
    {
        DriverInfo info;
        ASSERT_TRUE(ChildProtocol::TakeAnswer(kOddAnswers[0], info));
        EXPECT_FALSE(ChildProtocol::TakeAnswer(line, info)) << line;
        EXPECT_EQ(std::vector<std::string>(1, kOddAnswers[0]), Sent(info, true)) << line;
    }

    static const char* const kFailures[] = {
        "failed 0 0 -1 0 - - -",       // no step
        "failed 12 0 -1 0 - - -",      // past the last step
        "failed 2 0 -1 0 - -",
        "failed 2 9223372036854775808 -1 0 - - -",
        "failed 2 0 -1 0 zz - -",
        "details -1 1 1 64 2048 256 -1 0 1 259 288 320 -",
    };
    for ( const char* line : kFailures )
    {
        DriverFailure failure;
        EXPECT_FALSE(ChildProtocol::TakeFailure(line, failure)) << line;
        EXPECT_EQ(DriverFailure::kNone, failure.step) << line;
    }

    DriverEntry entry;
    entry.Describe("kept", "{X}", "/p", 64);
    static const char* const kDrivers[] = {
        "driver 64 - -", "driver x - - -", "driver 64 - - - -", "drive 64 - - -",
        "driver 64 0000006 - -",
    };
    for ( const char* line : kDrivers )
    {
        EXPECT_FALSE(ChildProtocol::ReadDriverLine(line, entry)) << line;
        EXPECT_EQ("kept", entry.GetName()) << line;
    }
}
