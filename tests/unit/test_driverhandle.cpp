// The driver side without a driver: result test, fallbacks, channel records.
#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

#include "driver/sampletype.h"
#include "catalogue/driverentry.h"
#include "driver/channelinfo.h"
#include "driver/driverinfo.h"

#include "snapshotdefaults.h"

// Success is decided by exact value, not by sign or by being zero: 1 is a failure though positive,
// and so is 0x3f4847a1, the direct neighbour of a success code.
TEST(AsioFailed, OnlyTheTwoSuccessCodesSucceed)
{
    const struct { ASIOError result; bool failed; } rows[] = {
        { 0, false }, { 0x3f4847a0, false }, { -1000, true }, { 1, true }, { -1, true },
        { 0x3f4847a1, true },
    };
    for ( const auto& row : rows )
        EXPECT_EQ(row.failed, AsioFailed(row.result)) << row.result;
}

// An entry with no driver loaded can still be called. Calls that return an ASIOError answer
// ASE_NotPresent, and counts and sizes are zeroed so that callers do not go on with leftover
// values.
TEST(DriverEntryWithoutDriver, ForwardersAnswerTheirFallbacks)
{
    DriverEntry entry;
    EXPECT_FALSE(entry.IsLoaded());
    EXPECT_EQ(-1, entry.getDriverVersion());
    EXPECT_EQ(ASE_NotPresent, entry.start());
    EXPECT_EQ(ASE_NotPresent, entry.stop());

    // Nonzero on purpose, so that the zeros expected below can only come from the fallbacks. The
    // variables are refilled before later calls for the same reason.
    int32_t a = 7, b = 8, c = 9, d = 10;
    EXPECT_EQ(ASE_NotPresent, entry.getChannels(&a, &b));
    EXPECT_EQ(0, a);
    EXPECT_EQ(0, b);
    a = b = 5;
    EXPECT_EQ(ASE_NotPresent, entry.getLatencies(&a, &b));
    EXPECT_EQ(0, a);
    EXPECT_EQ(0, b);
    a = b = 5;
    EXPECT_EQ(ASE_NotPresent, entry.getBufferSize(&a, &b, &c, &d));
    EXPECT_TRUE(a == 0 && b == 0 && c == 0 && d == 0);

    ASIOSampleRate rate = 44100.5;
    EXPECT_EQ(ASE_NotPresent, entry.getSampleRate(&rate));
    // Unlike the counts, the rate is left as the caller had it.
    EXPECT_EQ(44100.5, rate);
    EXPECT_EQ(ASE_NotPresent, entry.canSampleRate(48000.0));
    EXPECT_EQ(ASE_NotPresent, entry.setSampleRate(48000.0));

    int32_t sources = 3;
    // The count is cleared even when no array for the sources is given.
    EXPECT_EQ(ASE_NotPresent, entry.getClockSources(nullptr, &sources));
    EXPECT_EQ(0, sources);
    EXPECT_EQ(ASE_NotPresent, entry.setClockSource(1));
    EXPECT_EQ(ASE_NotPresent, entry.getSamplePosition(nullptr, nullptr));
    EXPECT_EQ(ASE_NotPresent, entry.disposeBuffers());
    EXPECT_EQ(ASE_NotPresent, entry.controlPanel());
    EXPECT_EQ(ASE_NotPresent, entry.future(kAsioCanInputMonitor, nullptr));
    EXPECT_EQ(ASE_NotPresent, entry.outputReady());
    EXPECT_TRUE(entry.ErrorMessage().empty());
    // Unloading with nothing loaded is harmless and returns 0.
    EXPECT_EQ(0, entry.UnloadDriver());
    EXPECT_FALSE(entry.IsLoaded());
}

TEST(DriverEntryWithoutDriver, ChannelInfoFallbackKeepsTheInFields)
{
    DriverEntry entry;
    ASIOChannelInfo info;
    // Fills the record with junk so that each value checked below was either set here or written
    // by the fallback. The name's terminating NUL must be written too, or the string comparison
    // would run on into the x bytes.
    std::memset(&info, 'x', sizeof(info));
    info.channel = 5;
    info.isInput = ASIOTrue;
    // Neither ASIOTrue nor zero, so a fallback that normalised or cleared the flag would be
    // noticed.
    info.isActive = 3;
    EXPECT_EQ(ASE_NotPresent, entry.getChannelInfo(&info));
    EXPECT_EQ(5, info.channel);
    EXPECT_EQ(ASIOTrue, info.isInput);
    EXPECT_EQ(3, info.isActive);
    EXPECT_EQ(-1, info.channelGroup);
    EXPECT_EQ(0, info.type);
    EXPECT_STREQ("None", info.name);
}

// The fallback sets both buffer pointers to null in as many records as the count says and leaves
// the channel fields alone.
TEST(DriverEntryWithoutDriver, CreateBuffersClearsOnlyTheCountedRecords)
{
    DriverEntry entry;
    int marker;
    ASIOBufferInfo infos[3];
    for ( ASIOBufferInfo& info : infos )
    {
        info.isInput = ASIOTrue;
        info.channelNum = 4;
        info.buffers[0] = info.buffers[1] = &marker;
    }
    // Three records exist but only two are counted, so the third must keep its pointers.
    EXPECT_EQ(ASE_NotPresent, entry.createBuffers(infos, 2, 256, nullptr));
    for ( int i = 0; i < 2; ++i )
    {
        EXPECT_EQ(nullptr, infos[i].buffers[0]);
        EXPECT_EQ(nullptr, infos[i].buffers[1]);
        EXPECT_EQ(4, infos[i].channelNum);
    }
    EXPECT_EQ(&marker, infos[2].buffers[0]);
    // A negative count must touch nothing. Treated as unsigned it would run far past the array.
    EXPECT_EQ(ASE_NotPresent, entry.createBuffers(infos + 2, -1, 256, nullptr));
    EXPECT_EQ(&marker, infos[2].buffers[1]);
}

namespace
{

// Builds a record with fixed fields and the given name bytes. nameSize must not exceed the name
// field; the rest of the field stays zero, so a shorter name is terminated, while one of 32 bytes
// fills the field and has no NUL.
ASIOChannelInfo MakeRecord(const char* name, size_t nameSize)
{
    ASIOChannelInfo record;
    std::memset(&record, 0, sizeof(record));
    record.channel = 3;
    record.isInput = ASIOTrue;
    record.isActive = ASIOTrue;
    record.channelGroup = 2;
    record.type = 18;
    std::memcpy(record.name, name, nameSize);
    return record;
}

} // anonymous namespace

TEST(ChannelInfo, DefaultsNameNoSampleType)
{
    const ChannelInfo channel;
    EXPECT_EQ(-1, channel.channel);
    EXPECT_EQ(-1, channel.group);
    EXPECT_EQ(41, channel.type);
    EXPECT_FALSE(channel.isInput);
    EXPECT_FALSE(channel.isActive);
    EXPECT_TRUE(channel.name.empty());
    EXPECT_EQ("???", SampleTypeName(channel.type));
}

TEST(ChannelInfo, OnlyAsioTrueCountsAsTrue)
{
    // 2 and -1 are nonzero, so a plain conversion to bool would call them true; only 1 may count.
    const ASIOBool values[] = { 0, 1, 2, -1 };
    for ( ASIOBool value : values )
    {
        ASIOChannelInfo record = MakeRecord("In", 3);
        record.isInput = value;
        record.isActive = value;
        const ChannelInfo channel(record);
        EXPECT_EQ(value == 1, channel.isInput) << value;
        EXPECT_EQ(value == 1, channel.isActive) << value;
        EXPECT_EQ(3, channel.channel);
        EXPECT_EQ(2, channel.group);
        EXPECT_EQ(18, channel.type);
    }
}

TEST(ChannelInfo, NameStopsAtTheRecordsEnd)
{
    // 32 bytes without a NUL, followed in memory by more text that must
    // not leak into the name.
    struct
    {
        ASIOChannelInfo record;
        char after[8];
    } layout;
    layout.record = MakeRecord("0123456789abcdef0123456789ABCDEF", 32);
    std::memcpy(layout.after, "LEAKED!", 8);
    EXPECT_EQ("0123456789abcdef0123456789ABCDEF", ChannelInfo(layout.record).name);

    ChannelInfo assigned;
    // The ten bytes include a NUL after "Out 1", and the text behind it must be dropped. This also
    // covers assigning a record to an existing channel.
    assigned = MakeRecord("Out 1\0junk", 10);
    EXPECT_EQ("Out 1", assigned.name);
}

TEST(ChannelInfo, NameBeyondAsciiFollowsTheLocale)
{
    const char utf8[] = "Caf\xc3\xa9 \xc3\x9c";
    // sizeof counts the terminating NUL, so it is copied along with the name.
    const ASIOChannelInfo record = MakeRecord(utf8, sizeof(utf8));

    std::setlocale(LC_CTYPE, "C");
    // The "C" locale cannot decode bytes above 7F, so the name comes out empty rather than
    // garbled.
    EXPECT_TRUE(ChannelInfo(record).name.empty());

    ASSERT_NE(nullptr, std::setlocale(LC_CTYPE, "C.UTF-8"));
    EXPECT_EQ(wxString::FromUTF8(utf8), ChannelInfo(record).name);
    // The locale belongs to the whole process, so it is set back to "C" for the tests that follow.
    // If the switch above fails, the locale is still "C" and leaving early does no harm.
    std::setlocale(LC_CTYPE, "C");
}

TEST(SampleTypeName, NamesTheKnownCodesOnly)
{
    // Besides known codes the rows take values from the gaps between them, such as 5, 12 and 28,
    // and values outside the range on both sides, so a table indexed without a check would be
    // caught.
    const struct { ASIOSampleType type; const char* name; } rows[] = {
        { 0, "ASIOSTInt16MSB" }, { 4, "ASIOSTFloat64MSB" }, { 8, "ASIOSTInt32MSB16" },
        { 11, "ASIOSTInt32MSB24" }, { 18, "ASIOSTInt32LSB" }, { 27, "ASIOSTInt32LSB24" },
        { 32, "ASIOSTDSDInt8LSB1" }, { 33, "ASIOSTDSDInt8MSB1" }, { 40, "ASIOSTDSDInt8NER8" },
        { 5, "???" }, { 7, "???" }, { 12, "???" }, { 21, "???" }, { 28, "???" }, { 34, "???" },
        { 39, "???" }, { 41, "???" }, { -1, "???" }, { 0x7fffffff, "???" },
    };
    for ( const auto& row : rows )
        EXPECT_EQ(row.name, SampleTypeName(row.type)) << row.type;
}

TEST(DriverInfo, ConstructionGivesTheDefaults)
{
    DriverInfo info;
    ExpectDefaultSnapshot(info);
}

TEST(DriverInfo, ProbesWithoutADriverFindNothing)
{
    DriverEntry entry;
    EXPECT_EQ(0, DriverInfo::ProbeCapabilities(entry));
    EXPECT_FALSE(DriverInfo::SupportsSelector(entry, kAsioCanInputMonitor));
    wxArrayInt rates;
    // An entry already in the list shows that the probe neither clears the array nor adds to it
    // when the rate queries answer ASE_NotPresent.
    rates.Add(1);
    ProbeSampleRates(entry, rates);
    ASSERT_EQ(1u, rates.GetCount());
    EXPECT_EQ(1, rates[0]);
}
