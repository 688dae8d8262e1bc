// The scripted test driver, loaded as the COM layer loads it: what its
// scripts make each IASIO call answer and write, and what lands in the trace.
#include <algorithm>
#include <cfenv>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dynlib.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "driver/asio.h"

namespace
{

// Serves both as the class id passed to `DllGetClassObject` and as the interface id passed to
// `CreateInstance` and `QueryInterface`: an ASIO driver is requested by its own CLSID, since IASIO
// has no interface id of its own.
const CLSID driverId = { 0x0A1B2C3D, 0x4E5F, 0x4A6B, { 0x8C, 0x7D, 0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D } };
// The same id as `driverId` in text form, so the two must change together. It names the script and
// trace files and appears in the `QueryInterface` lines that the trace tests compare.
const char driverIdText[] = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";

typedef HRESULT (*GetClassObjectFunc)(REFCLSID, REFIID, void**);
typedef HRESULT (*CanUnloadNowFunc)();

// Loaded once and never unloaded: destroyed drivers keep their memory.
wxDynamicLibrary& Module()
{
    // Held through a pointer that is not deleted, so no destructor unloads the library at exit.
    // One test calls `Release` on a driver that is already destroyed, which needs the driver's
    // code to be still mapped.
    static wxDynamicLibrary* module = new wxDynamicLibrary(ASIOPROBE_TESTDRIVER);
    return *module;
}

// Gives each test an empty directory, through which it talks to the driver: a script goes in
// before the class object is requested, and a trace is read back after the calls. The helpers read
// and write the files afresh on each use, so a test may replace the script or read the trace as
// often as it likes.
class TestDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Module().IsLoaded());
        getClassObject = reinterpret_cast<GetClassObjectFunc>(Module().GetSymbol("DllGetClassObject"));
        canUnloadNow = reinterpret_cast<CanUnloadNowFunc>(Module().GetSymbol("DllCanUnloadNow"));
        ASSERT_TRUE(getClassObject && canUnloadNow);

        // Named after the build and the test, not made unique: where death
        // tests run the test again in a child process, the child must use
        // the same directory.
        const size_t build = std::hash<std::string>()(ASIOPROBE_TESTDRIVER);
        dir = wxFileName::GetTempDir() + wxFILE_SEP_PATH
            + wxString::Format("asioprobe-testdriver-%08x-", static_cast<unsigned>(build))
            + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted earlier run left behind. An old script or trace would spoil
        // the tests that expect neither to exist.
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
        ASSERT_TRUE(wxFileName::Mkdir(dir));
        // Tells the driver where its files are. It has to be set before a test asks for the class
        // object, because that request already reads the script.
        wxSetEnv("ASIOPROBE_TESTDRIVER_DIR", dir);
    }

    void TearDown() override
    {
        wxUnsetEnv("ASIOPROBE_TESTDRIVER_DIR");
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }

    std::string PathOf(const char* extension) const
    {
        // Builds, for example, `<dir>/{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}.script`. The result
        // is UTF-8, so callers turn it back with `FromUTF8` before handing it to wxWidgets.
        return std::string((dir + wxFILE_SEP_PATH).utf8_str()) + driverIdText + extension;
    }

    void WriteScript(const std::string& text)
    {
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the driver looks for it. Opening it truncates the previous script, and
        // binary mode keeps `\r` and `\n` just as the test wrote them.
        std::ofstream(PathOf(".script"), std::ios::binary) << text;
    }

    HRESULT GetFactory(IClassFactory*& factory)
    {
        // `factory` is overwritten on failure too, with whatever the call left here. Starting from
        // null keeps an indeterminate pointer from reaching the callers, which test `factory`
        // before using it.
        void* object = nullptr;
        const HRESULT hr = getClassObject(driverId, IID_IClassFactory, &object);
        factory = static_cast<IClassFactory*>(object);
        return hr;
    }

    // A driver made from `script`, or null (with a failure) when creation
    // fails.
    IASIO* Create(const std::string& script)
    {
        WriteScript(script);
        IClassFactory* factory = nullptr;
        EXPECT_EQ(S_OK, GetFactory(factory));
        if ( !factory )
            return nullptr;
        void* object = nullptr;
        // The driver is requested by its class id as interface id, so the pointer that comes back
        // can be cast straight to `IASIO`. It carries one reference, which the caller must
        // release. Releasing the factory afterwards does not affect it.
        EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, driverId, &object));
        factory->Release();
        return static_cast<IASIO*>(object);
    }

    std::vector<std::string> Trace() const
    {
        // A missing file yields an empty vector rather than a failure, so a test that needs lines
        // must check for them. Binary mode would let a stray `\r` show up at the end of a line.
        std::ifstream file(PathOf(".trace"), std::ios::binary);
        std::vector<std::string> lines;
        for ( std::string line; std::getline(file, line); )
            lines.push_back(line);
        return lines;
    }

    std::string LastTraceLine() const
    {
        const std::vector<std::string> lines = Trace();
        // An empty trace gives an empty string, which then fails the caller's comparison instead
        // of reading past the vector.
        return lines.empty() ? std::string() : lines.back();
    }

    wxString dir;
    GetClassObjectFunc getClassObject = nullptr;
    CanUnloadNowFunc canUnloadNow = nullptr;
};

ASIOChannelInfo ChannelInfo(IASIO* driver, bool input, int32_t index, ASIOError& result)
{
    ASIOChannelInfo info;
    // Fills the record with a recognisable pattern first, so that a field the driver fails to
    // write does not pass for a plausible zero. The channel and direction are set afterwards
    // because they are the input of the call.
    std::memset(&info, 0x55, sizeof info);
    info.channel = index;
    info.isInput = input ? ASIOTrue : ASIOFalse;
    result = driver->getChannelInfo(&info);
    return info;
}

bool StartsAndEnds(const std::string& text, const std::string& start, const std::string& end)
{
    // The length test comes first because it keeps `text.size() - end.size()` from wrapping below
    // zero, and keeps the two parts from sharing characters. With "init 0x0 console=" and " ->
    // crash" the text needs at least 17 + 9 = 26 characters.
    return text.size() >= start.size() + end.size() && text.compare(0, start.size(), start) == 0
        && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string NameOf(const ASIOChannelInfo& info)
{
    // A scripted name may fill the whole field and leave no room for a NUL, so the length is
    // bounded by the field's size instead of trusting a terminator.
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

// Pins the defaults that apply when a script says nothing. Other tests build on them, for instance
// on the 48000 Hz rate and on channel type 18 for outputs.
TEST_F(TestDriverTest, AnEmptyScriptIsADriverOnWhichEverythingSucceeds)
{
    IASIO* driver = Create("# nothing but a comment\n");
    ASSERT_TRUE(driver);
    EXPECT_EQ(ASIOTrue, driver->init(nullptr));
    EXPECT_EQ(1, driver->getDriverVersion());
    char name[40];
    std::memset(name, 0x55, sizeof name);
    driver->getDriverName(name);
    EXPECT_STREQ("asioprobe test driver", name);

    int32_t in = 0, out = 0, a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(ASE_OK, driver->getChannels(&in, &out));
    EXPECT_EQ(2, in);
    EXPECT_EQ(2, out);
    EXPECT_EQ(ASE_OK, driver->getBufferSize(&a, &b, &c, &d));
    EXPECT_TRUE(a == 64 && b == 2048 && c == 256 && d == -1) << a << " " << b << " " << c << " " << d;
    ASIOSampleRate rate = 0;
    EXPECT_EQ(ASE_OK, driver->getSampleRate(&rate));
    EXPECT_EQ(48000.0, rate);
    in = out = 7;
    // Both variables hold 7 before this call, so reading zeros afterwards proves that the driver
    // wrote them.
    EXPECT_EQ(ASE_OK, driver->getLatencies(&in, &out));
    EXPECT_TRUE(in == 0 && out == 0);
    EXPECT_EQ(ASE_OK, driver->canSampleRate(12345.0));
    EXPECT_EQ(ASE_OK, driver->outputReady());
    // `future` reports success as `ASE_SUCCESS`, which is not zero, unlike the `ASE_OK` of the
    // other calls. Comparing with the wrong one would fail.
    EXPECT_EQ(ASE_SUCCESS, driver->future(kAsioCanTimeCode, nullptr));
    ASIOIoFormat format = {};
    format.FormatType = kASIODSDFormat;
    EXPECT_EQ(ASE_SUCCESS, driver->future(kAsioCanDoIoFormat, &format));

    ASIOError result;
    const ASIOChannelInfo info = ChannelInfo(driver, false, 1, result);
    EXPECT_EQ(ASE_OK, result);
    EXPECT_EQ("Out 2", NameOf(info));
    EXPECT_TRUE(info.isActive == ASIOTrue && info.channelGroup == 0 && info.type == 18);

    // What the script cannot change.
    EXPECT_EQ(ASE_NotPresent, driver->start());
    // No buffers exist at this point, so `start` has nothing to run, and this request is refused
    // for its null arguments. `setSampleRate` refuses 44100 although `canSampleRate` accepts any
    // rate here.
    EXPECT_EQ(ASE_InvalidParameter, driver->createBuffers(nullptr, 2, 256, nullptr));
    EXPECT_EQ(ASE_NotPresent, driver->setSampleRate(44100.0));
    driver->Release();
}

// Sets a distinct answer for each call, so that a value delivered to the wrong call or the wrong
// output shows up. A result at the end of a statement is optional where the default is success:
// `latencies 288 320` answers `ASE_OK`.
TEST_F(TestDriverTest, EveryStatementReachesItsCall)
{
    IASIO* driver = Create(
        "init 0\n"
        "version 2\n"
        "channels 4096 3 ASE_SUCCESS\n"
        "bufferSize 32 4096 512 0 -5\n"
        "sampleRate 44100.5 ASE_NotPresent\n"
        "latencies 288 320\n"
        "outputReady -1000\n"
        "canSampleRate 44100 ASE_OK\n"
        "canSampleRate default ASE_NotPresent\n"  // after an entry: still only the rest
        "canSampleRate 96000 0\n"
        "future default ASE_NotPresent\n"
        "future 9 ASE_OK\n"
        "future 0x23112004 7\n"
        "ioFormat default ASE_NotPresent\n"
        "ioFormat 0 ASE_SUCCESS\n");
    ASSERT_TRUE(driver);
    EXPECT_EQ(0, driver->init(nullptr));
    EXPECT_EQ(2, driver->getDriverVersion());

    int32_t in = 0, out = 0, a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(ASE_SUCCESS, driver->getChannels(&in, &out));
    EXPECT_TRUE(in == 4096 && out == 3);
    // An error result does not suppress the outputs: the four sizes are still written alongside
    // -5, and the rate below alongside `ASE_NotPresent`.
    EXPECT_EQ(-5, driver->getBufferSize(&a, &b, &c, &d));
    EXPECT_TRUE(a == 32 && b == 4096 && c == 512 && d == 0);
    ASIOSampleRate rate = 0;
    EXPECT_EQ(ASE_NotPresent, driver->getSampleRate(&rate));
    EXPECT_EQ(44100.5, rate);
    EXPECT_EQ(ASE_OK, driver->getLatencies(&in, &out));
    EXPECT_TRUE(in == 288 && out == 320);
    EXPECT_EQ(ASE_NotPresent, driver->outputReady());

    // The first two rates have entries of their own, one on each side of the `default` line. The
    // others fall to the default, and 44100.5 shows that a rate must match exactly and is not
    // rounded to 44100.
    const struct { double rate; ASIOError result; } rates[] = {
        { 44100, ASE_OK }, { 96000, ASE_OK }, { 48000, ASE_NotPresent }, { 44100.5, ASE_NotPresent },
    };
    for ( const auto& row : rates )
        EXPECT_EQ(row.result, driver->canSampleRate(row.rate)) << row.rate;

    ASIOIoFormat pcm = {}, dsd = {};
    pcm.FormatType = kASIOPCMFormat;
    dsd.FormatType = kASIODSDFormat;
    // This selector is the 9 of the script, as its trace line `future 9 null -> 0` confirms. The
    // next one has no entry and gets the default.
    EXPECT_EQ(ASE_OK, driver->future(kAsioCanInputMonitor, nullptr));
    EXPECT_EQ(ASE_NotPresent, driver->future(kAsioCanTimeInfo, nullptr));
    // Without a record the selector's own entry answers.
    EXPECT_EQ(7, driver->future(kAsioCanDoIoFormat, nullptr));
    // With a record the `ioFormat` entries answer, chosen by the record's `FormatType`: 0 has its
    // own entry, while 1 falls to the default. The selector's own 7 is then not used.
    EXPECT_EQ(ASE_SUCCESS, driver->future(kAsioCanDoIoFormat, &pcm));
    EXPECT_EQ(ASE_NotPresent, driver->future(kAsioCanDoIoFormat, &dsd));
    driver->Release();

    const std::vector<std::string> trace = Trace();
    const std::vector<std::string> expected = {
        "getChannels -> 1061701536 in=4096 out=3",
        "getBufferSize -> -5 min=32 max=4096 preferred=512 granularity=0",
        "getSampleRate -> -1000 rate=44100.5",
        "canSampleRate 44100.5 -> -1000",
        "future 9 null -> 0",
        "future 0x23112004 null -> 7",
        "future 0x23112004 fmt=1 -> -1000",
    };
    // Looks for each line anywhere in the trace, so neither order nor neighbouring lines are
    // checked here. `ASE_SUCCESS` appears in decimal, as 1061701536.
    for ( const std::string& line : expected )
        EXPECT_NE(trace.end(), std::find(trace.begin(), trace.end(), line)) << line;
}

TEST_F(TestDriverTest, TextsWriteExactlyTheirBytes)
{
    const std::string filler1000(1000, 'z');
    std::string pattern256;
    for ( int i = 0; i < 256; ++i )
        pattern256 += "xy"[i % 2];
    // The expected bytes carry explicit lengths because they contain NULs. A plain string is
    // written with its terminator, so the ten characters of "100% %s %d" make 11 bytes; `raw` and
    // `fill` add none. The last row also mixes a tab and a trailing `\r` into the statement, which
    // must count as spacing.
    const struct { const char* statement; std::string bytes; } rows[] = {
        { "errorMessage \"100% %s %d\"", std::string("100% %s %d\0", 11) },
        { "errorMessage \"\\xC3\\xA9\\\"\\\\\\t\\n\\r\\x7f\"", std::string("\xC3\xA9\"\\\t\n\r\x7F\0", 9) },
        { "errorMessage \"caf\xC3\xA9\"", std::string("caf\xC3\xA9\0", 6) },
        { "errorMessage \"a\\0b\"", std::string("a\0b\0", 4) },
        { "errorMessage \"# kept\" # dropped", std::string("# kept\0", 7) },
        { "errorMessage \"\"", std::string("\0", 1) },
        { "errorMessage raw \"abc\"", "abc" },
        { "errorMessage fill 256 \"xy\"", pattern256 },
        { "errorMessage fill 1000 \"z\"", filler1000 },
        { "errorMessage\t fill 0 \"z\"\r", "" },
    };
    for ( const auto& row : rows )
    {
        IASIO* driver = Create(std::string(row.statement) + "\n");
        ASSERT_TRUE(driver) << row.statement;
        // Longer than the largest row, 1000 bytes, so the byte just past the text is always inside
        // the buffer and should still hold the fill value.
        std::vector<char> buffer(1200, '\x55');
        driver->getErrorMessage(buffer.data());
        driver->Release();
        EXPECT_EQ(row.bytes, std::string(buffer.data(), row.bytes.size())) << row.statement;
        EXPECT_EQ('\x55', buffer[row.bytes.size()]) << row.statement << ": wrote more";
        const std::vector<std::string> trace = Trace();
        EXPECT_NE(trace.end(), std::find(trace.begin(), trace.end(),
                                         "getErrorMessage wrote " + std::to_string(row.bytes.size())))
            << row.statement;
    }
}

TEST_F(TestDriverTest, IntegersTakeEveryForm)
{
    // Hexadecimal gives the 32-bit pattern, so 0xffffffff is -1 and 0x80000000 is the smallest
    // integer. Decimal is held to the signed range, which is why 2147483648 appears among the
    // faulty scripts below.
    const struct { const char* value; int32_t expected; } rows[] = {
        { "2147483647", 2147483647 }, { "-2147483648", INT32_MIN }, { "+7", 7 },
        { "0x7FFFFFFF", 2147483647 }, { "0xffffffff", -1 }, { "0x80000000", INT32_MIN },
        { "0x0", 0 }, { "ASE_SUCCESS", ASE_SUCCESS }, { "ASE_NotPresent", -1000 }, { "ASE_OK", 0 },
    };
    for ( const auto& row : rows )
    {
        IASIO* driver = Create(std::string("version ") + row.value + "\n");
        ASSERT_TRUE(driver) << row.value;
        EXPECT_EQ(row.expected, driver->getDriverVersion()) << row.value;
        driver->Release();
    }
}

TEST_F(TestDriverTest, ChannelLinesAddToTheirDirectionsDefault)
{
    // A channel's answer is put together from its own lines, then its direction's default, then
    // the built-in values. Input 5 takes active 0 and group 3 from its two lines, and type 19 and
    // the name from the default, even though that default comes between them. In a name, `%n`
    // becomes the index plus one, `%%` a single percent sign, and `%s` stays as it is.
    IASIO* driver = Create(
        "channels 2147483647 2\n"
        "channel in 5 active 0\n"  // before the default it refines
        "channel in default type 19 group 2 name \"In %n (%%n) %s\"\n"
        "channel in 5 group 3\n"
        "channel in 6 name \"fixed\" result ASE_NotPresent\n"
        "channel in 7 name raw \"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\"\n"
        "channel in 8 name \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\"\n"
        "channel out default active 0 name \"Out\"\n"
        "channel in 1000 result -1000\n");
    ASSERT_TRUE(driver);

    // The input index 2147483646 is the last one for which index plus one still fits in 32 bits.
    // Input 8 has a 36-character name that is cut to the field's 32 bytes with no NUL, so it reads
    // the same as the `raw` name of input 7.
    const struct
    {
        bool input;
        int32_t index;
        ASIOError result;
        ASIOBool active;
        int32_t group;
        int32_t type;
        std::string name;  // all 32 bytes when it has no NUL
    } rows[] = {
        { true, 0, ASE_OK, ASIOTrue, 2, 19, "In 1 (%n) %s" },
        { true, 4095, ASE_OK, ASIOTrue, 2, 19, "In 4096 (%n) %s" },
        { true, 2147483646, ASE_OK, ASIOTrue, 2, 19, "In 2147483647 (%n) %s" },
        { true, 5, ASE_OK, ASIOFalse, 3, 19, "In 6 (%n) %s" },
        { true, 6, ASE_NotPresent, ASIOTrue, 2, 19, "fixed" },
        { true, 7, ASE_OK, ASIOTrue, 2, 19, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345" },
        { true, 8, ASE_OK, ASIOTrue, 2, 19, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345" },
        { true, 1000, ASE_NotPresent, ASIOTrue, 2, 19, "In 1001 (%n) %s" },
        { false, 0, ASE_OK, ASIOFalse, 0, 18, "Out" },
        { false, 5, ASE_OK, ASIOFalse, 0, 18, "Out" },
    };
    for ( const auto& row : rows )
    {
        ASIOError result;
        const ASIOChannelInfo info = ChannelInfo(driver, row.input, row.index, result);
        const std::string where = std::string(row.input ? "in " : "out ") + std::to_string(row.index);
        EXPECT_EQ(row.result, result) << where;
        EXPECT_EQ(row.active, info.isActive) << where;
        EXPECT_EQ(row.group, info.channelGroup) << where;
        EXPECT_EQ(row.type, info.type) << where;
        EXPECT_EQ(row.name, NameOf(info)) << where;
        // The caller's fields stay as they were.
        EXPECT_EQ(row.index, info.channel) << where;
        EXPECT_EQ(row.input ? ASIOTrue : ASIOFalse, info.isInput) << where;
    }
    driver->Release();

    // The name is traced as `raw` when it fills the field without a terminator, which tells input
    // 7 apart from an ordinary name.
    const std::vector<std::string> trace = Trace();
    const std::vector<std::string> expected = {
        "getChannelInfo in 0 -> 0 active=1 group=2 type=19 name=\"In 1 (%n) %s\"",
        "getChannelInfo in 7 -> 0 active=1 group=2 type=19 name=raw \"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\"",
        "getChannelInfo in 1000 -> -1000 active=1 group=2 type=19 name=\"In 1001 (%n) %s\"",
    };
    for ( const std::string& line : expected )
        EXPECT_NE(trace.end(), std::find(trace.begin(), trace.end(), line)) << line;
}

// The script is parsed when the class object is requested, so a mistake surfaces there, before any
// driver exists, and the reason goes to the trace.
TEST_F(TestDriverTest, FaultyScriptsMakeTheClassUnavailable)
{
    // Line numbers count comments and blank lines, hence 3 for the bare `version` in the second
    // row. A quoted word does not count as a value, so `version "2"` is reported as lacking one.
    // `=` may stand in for the space after `hang` and `exit`, and the same mistakes are then
    // reported in the same words.
    const struct { const char* script; const char* error; } rows[] = {
        { "bogus 1\n", "line 1: unknown keyword \"bogus\"" },
        { "# comment\n\nversion\n", "line 3: expected version" },
        { "version 1 2\n", "line 1: too many words for version" },
        { "version 2147483648\n", "line 1: version: \"2147483648\" is not a 32-bit integer" },
        { "version 0x100000000\n", "line 1: version: \"0x100000000\" is not a 32-bit integer" },
        { "version 12x\n", "line 1: version: \"12x\" is not a 32-bit integer" },
        { "version 0x-1\n", "line 1: version: \"0x-1\" is not a 32-bit integer" },
        { "version \"2\"\n", "line 1: expected version" },
        { "init maybe\n", "line 1: init result or crash: \"maybe\" is not a 32-bit integer" },
        { "sampleRate 48k\n", "line 1: rate: \"48k\" is not a number" },
        { "channels 2\n", "line 1: expected output count" },
        { "errorMessage \"open\n", "line 1: string without closing quote" },
        { "errorMessage \"\\q\"\n", "line 1: unknown escape \\q" },
        { "errorMessage \"\\x4\"\n", "line 1: \\x needs two hex digits" },
        { "errorMessage \"a\"b\n", "line 1: a string must be followed by a space" },
        { "errorMessage a\"b\"\n", "line 1: a string must start a word" },
        { "errorMessage text\n", "line 1: errorMessage needs a quoted string" },
        { "errorMessage fill -1 \"x\"\n", "line 1: fill count must be 0 to 1048576" },
        { "errorMessage fill 3 \"\"\n", "line 1: fill needs a pattern of at least one byte" },
        { "channel both 1\n", "line 1: channel needs in or out" },
        { "channel in -1 active 1\n", "line 1: channel index must not be negative" },
        { "channel in 1 colour 3\n", "line 1: expected active, group, type, name, result or crash" },
        { "canSampleRate 44100\n", "line 1: expected result" },
        { "hang\n", "line 1: expected an operation" },
        { "hang Init\n", "line 1: unknown operation \"Init\"" },
        { "hang=\n", "line 1: expected an operation" },
        { "exit=stop now\n", "line 1: exit status: \"now\" is not a 32-bit integer" },
        { "exit init now\n", "line 1: exit status: \"now\" is not a 32-bit integer" },
        { "closeStdout init 1\n", "line 1: too many words for closeStdout" },
        { "sleep init\n", "line 1: expected milliseconds" },
        { "sleep init -1\n", "line 1: milliseconds must not be negative" },
        { "setlocale init de_DE\n", "line 1: locale needs a quoted string" },
        { "append init \"registry.reg\"\n", "line 1: text needs a quoted string" },
        { "printf init\n", "line 1: text needs a quoted string" },
        { "rounding init up\n", "line 1: rounding mode must be nearest, upward, downward or towardzero" },
        { "stream\n", "line 1: expected a stream setting" },
        { "stream fast\n", "line 1: unknown stream setting \"fast\"" },
        { "stream callback often\n", "line 1: stream callback must be auto, plain or timeInfo" },
        { "stream gap -1 5\n", "line 1: callbacks must not be negative" },
        { "stream message 3\n", "line 1: expected selector" },
        { "stream input 0 loud\n", "line 1: dBFS: \"loud\" is not a number" },
        { "stream none 1\n", "line 1: too many words for stream" },
        { "clockSource 0 -1 -1 1 Internal\n", "line 1: name needs a quoted string" },
        { "clockSources all\n", "line 1: expected none" },
        { "crash\n", "line 1: expected an operation" },
    };
    for ( const auto& row : rows )
    {
        WriteScript(row.script);
        IClassFactory* factory = nullptr;
        EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, GetFactory(factory)) << row.script;
        EXPECT_EQ(nullptr, factory) << row.script;
        // All rows share one directory, so the last line is the one that belongs to this row's
        // request.
        EXPECT_EQ(std::string("script error: ") + row.error, LastTraceLine()) << row.script;
    }
}

TEST_F(TestDriverTest, WithoutAScriptTheClassIsUnavailableAndUntraced)
{
    IClassFactory* factory = reinterpret_cast<IClassFactory*>(this);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, GetFactory(factory));
    EXPECT_EQ(nullptr, factory);
    // The trace file must not even be created when there is no script.
    EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(PathOf(".trace").c_str())));
}

TEST_F(TestDriverTest, TheScriptIsReadForEachInstance)
{
    // The second script replaces the first while the first driver is still alive. That driver must
    // keep answering from what it parsed when it was made, not from the file.
    IASIO* first = Create("version 1\n");
    IASIO* second = Create("version 2\n");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(1, first->getDriverVersion());
    EXPECT_EQ(2, second->getDriverVersion());
    first->Release();
    second->Release();
}

TEST_F(TestDriverTest, FactoryRefusesWhatCOMWouldRefuse)
{
    WriteScript("");
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, GetFactory(factory));
    // Points at something other than null before each refused call, so that the null checks prove
    // the out pointer was cleared.
    void* object = this;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(reinterpret_cast<IUnknown*>(this), driverId, &object));
    EXPECT_EQ(nullptr, object);
    object = this;
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    factory->Release();
    // The refused creations and the released factory must leave no count behind that would keep
    // the module in use.
    EXPECT_EQ(S_OK, canUnloadNow());

    void* none = this;
    // The driver's id is an interface of the driver, not of its class object, so asking the class
    // object for it fails although the class id is right.
    EXPECT_EQ(E_NOINTERFACE, getClassObject(driverId, driverId, &none));
    EXPECT_EQ(nullptr, none);
    // An empty script is valid and no driver was created, so none of the requests above may leave
    // a line.
    EXPECT_TRUE(Trace().empty());
}

TEST_F(TestDriverTest, TraceFollowsTheReferenceCountToDestruction)
{
    IASIO* driver = Create("");
    ASSERT_TRUE(driver);
    EXPECT_EQ(S_FALSE, canUnloadNow());
    void* same = nullptr;
    EXPECT_EQ(S_OK, driver->QueryInterface(driverId, &same));
    EXPECT_EQ(static_cast<void*>(driver), same);
    void* unknown = nullptr;
    EXPECT_EQ(S_OK, driver->QueryInterface(IID_IUnknown, &unknown));
    void* other = this;
    EXPECT_EQ(E_NOINTERFACE, driver->QueryInterface(IID_IClassFactory, &other));
    EXPECT_EQ(nullptr, other);
    // Creation gives one reference and each of the two successful queries adds one, which makes
    // this the fourth. The refused query must not add any.
    EXPECT_EQ(4u, driver->AddRef());
    for ( ULONG expected = 3; expected > 0; --expected )
        EXPECT_EQ(expected, driver->Release());
    // One reference is still held here, so the module must still report itself in use. The next
    // `Release` drops the last one.
    EXPECT_EQ(S_FALSE, canUnloadNow());
    EXPECT_EQ(0u, driver->Release());
    EXPECT_EQ(S_OK, canUnloadNow());
    // A second last Release: a host fault the trace must show.
    driver->Release();

    std::vector<std::string> trace = Trace();
    ASSERT_EQ(11u, trace.size());
    // The stdout size depends on how the test runs; its form does not.
    for ( std::string& line : trace )
    {
        // The check accepts "none" or digits after the 8 characters of " stdout=", then cuts the
        // line from there on. What remains is the same in every run and can be compared as a
        // whole, order included.
        const std::string::size_type at = line.find(" stdout=");
        if ( at == std::string::npos )
            continue;
        const std::string value = line.substr(at + 8);
        EXPECT_TRUE(value == "none" || (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos))
            << line;
        line.erase(at);
    }
    const std::vector<std::string> expected = {
        "create",
        std::string("QueryInterface ") + driverIdText + " -> 0x00000000 refs=2",
        "QueryInterface {00000000-0000-0000-C000-000000000046} -> 0x00000000 refs=3",
        "QueryInterface {00000001-0000-0000-C000-000000000046} -> 0x80004002",
        "AddRef -> 4",
        "Release -> 3",
        "Release -> 2",
        "Release -> 1",
        "Release -> 0",
        "destroy",
        "Release after destroy",
    };
    EXPECT_EQ(expected, trace);
}

TEST_F(TestDriverTest, InitTracesItsHandleAndCrashesWhenTold)
{
    IASIO* driver = Create("init 2\n");
    ASSERT_TRUE(driver);
    // The scripted value is returned as it is, so a host can be given a result that is neither
    // `ASIOTrue` nor `ASIOFalse`.
    EXPECT_EQ(2, driver->init(reinterpret_cast<void*>(0xABC0)));
    // The console window and the stdout size depend on how the test runs.
    EXPECT_TRUE(StartsAndEnds(LastTraceLine(), "init 0xabc0 console=", " -> 2")) << LastTraceLine();
    driver->Release();

    IASIO* crashing = Create("init crash\nchannel out 3 crash\n");
    ASSERT_TRUE(crashing);
    // The crash takes place in a child process, so `crashing` stays usable here. The child writes
    // to the same trace file, and its line must be written before it dies for the next check to
    // find it.
    EXPECT_DEATH(crashing->init(nullptr), "");
    EXPECT_TRUE(StartsAndEnds(LastTraceLine(), "init 0x0 console=", " -> crash")) << LastTraceLine();
    ASIOError result;
    EXPECT_DEATH(ChannelInfo(crashing, false, 3, result), "");
    EXPECT_EQ("getChannelInfo out 3 -> crash", LastTraceLine());
    // Output 2 has no crash entry, so the call returns normally in this process. It shows that the
    // crash belongs to one channel and not to the whole call.
    ChannelInfo(crashing, false, 2, result);
    EXPECT_EQ(ASE_OK, result);
    crashing->Release();
}

// Misdeeds happen at the start of their call, in the script's order; the
// fatal ones are seen in a child.
TEST_F(TestDriverTest, MisdeedsHappenInTheirCall)
{
    const std::string removed = PathOf(".gone");
    // The file has to exist beforehand, or its absence after `getChannels` would prove nothing.
    std::ofstream(removed) << "x";
    // The `hang` entry is here for its spelling with `=`. `getLatencies` must not be called in
    // this test, since it would not return.
    IASIO* driver = Create("rounding getChannels upward\nexit=init 3\nhang=getLatencies\n"
                           "remove getChannels \"" + removed + "\"\nsleep getChannels 20\n");
    ASSERT_TRUE(driver);
    int32_t inputs = 0, outputs = 0;
    EXPECT_EQ(ASE_OK, driver->getChannels(&inputs, &outputs));
    EXPECT_EQ(FE_UPWARD, std::fegetround());
    // The scripted rounding mode outlives the call, as the check above requires, so it is put back
    // before it can affect later arithmetic in this process.
    std::fesetround(FE_TONEAREST);
    EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(removed.c_str())));
    const std::vector<std::string> trace = Trace();
    // Guards the indexing from the end below. The last four lines are the three misdeeds in script
    // order, followed by the answer of `getChannels` itself.
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ("getChannels rounding " + std::to_string(FE_UPWARD) + " -> 0", trace[trace.size() - 4]);
    EXPECT_EQ("getChannels remove \"" + removed + "\" -> 0", trace[trace.size() - 3]);
    EXPECT_EQ("getChannels sleep 20", trace[trace.size() - 2]);
    // Runs in a child, so the exit does not end the test program; the line it traced is then read
    // from the shared file.
    EXPECT_EXIT(driver->init(nullptr), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ("init -> exit 3", LastTraceLine());
    driver->Release();
}

} // anonymous namespace

namespace
{

// A host that writes nothing into the outputs, and one that silences them,
// each answering that it supports time info.
struct SilenceHost
{
    // Static because ASIO callbacks receive no context pointer. The test fills in the first entry
    // as input and the second as output, and the driver puts the addresses of the two halves into
    // each.
    static ASIOBufferInfo buffers[2];
    // Chosen before `start` for each case, and left alone while callbacks may be running.
    static bool silence;

    static void ASIOCALLBACK Switch(int32_t index, ASIOBool)
    {
        // Touches the output half named by `index` and nothing else: 64 frames of four bytes, 256
        // bytes in all. These figures must agree with the buffer size used by the test below.
        if ( silence )
            std::memset(buffers[1].buffers[index], 0, 4 * 64);
    }
    static ASIOTime* ASIOCALLBACK SwitchTimeInfo(ASIOTime* time, int32_t index, ASIOBool)
    {
        Switch(index, ASIOFalse);
        return time;
    }
    static void ASIOCALLBACK RateChanged(ASIOSampleRate) {}
    static int32_t ASIOCALLBACK Message(int32_t selector, int32_t, void*, double*)
    {
        // Saying yes to both selectors makes the driver pick `bufferSwitchTimeInfo`, which the
        // `createBuffers` trace line confirms. Other selectors get 0.
        return selector == kAsioSelectorSupported || selector == kAsioSupportsTimeInfo;
    }
};

ASIOBufferInfo SilenceHost::buffers[2];
bool SilenceHost::silence = false;

} // anonymous namespace

// The driver fills each output half before the host's callback for it, so
// a host that does not write silence every time leaves its mark at stop.
TEST_F(TestDriverTest, StopSaysWhetherTheOutputsHeldSilence)
{
    // The counts in `outputs` separate noise found at the start, after callbacks and at the stop.
    // Leaving the two halves unsilenced before `start` gives start=2 even if the callbacks write
    // silence. In the last case the callback count is left open, and the text is matched up to its
    // `=`.
    const struct
    {
        bool silenceBeforeStart, silenceInCallbacks;
        const char* outputs;
    } cases[] = {
        { true, true, " outputs=silent" },
        { false, true, " outputs=noise start=2 callbacks=0 stop=0" },
        { true, false, " outputs=noise start=0 callbacks=" },
    };
    for ( const auto& c : cases )
    {
        // Fixes the buffer at 64 frames and ends the stream by itself after four callbacks. At the
        // default 48000 Hz that is 48000 / 64 = 750 callbacks a second, so the four take about 5
        // ms, well within the wait below.
        IASIO* driver = Create("bufferSize 64 64 64 -1\nstream stopAfter 4\n");
        ASSERT_TRUE(driver);
        SilenceHost::silence = c.silenceInCallbacks;
        ASIOCallbacks callbacks = { SilenceHost::Switch, SilenceHost::RateChanged,
                                    SilenceHost::Message, SilenceHost::SwitchTimeInfo };
        // Reset for each case, because the addresses from the previous round belong to buffers
        // that have been disposed of.
        SilenceHost::buffers[0] = { ASIOTrue, 0, { nullptr, nullptr } };
        SilenceHost::buffers[1] = { ASIOFalse, 0, { nullptr, nullptr } };
        ASSERT_EQ(ASE_OK, driver->createBuffers(SilenceHost::buffers, 2, 64, &callbacks));
        EXPECT_EQ("createBuffers 2 64 -> 0 callback=bufferSwitchTimeInfo", LastTraceLine());
        // The halves can be silenced once `createBuffers` has supplied their addresses, and it
        // must happen before `start`, when the driver begins to use them.
        if ( c.silenceBeforeStart )
            for ( void* half : SilenceHost::buffers[1].buffers )
                std::memset(half, 0, 4 * 64);
        ASSERT_EQ(ASE_OK, driver->start());
        // Four callbacks at 750 a second.
        wxMilliSleep(100);
        EXPECT_EQ(ASE_OK, driver->stop());
        // Kept in a variable because `disposeBuffers` adds a line of its own, after which this one
        // is no longer the last.
        const std::string stop = LastTraceLine();
        EXPECT_EQ(0u, stop.find("stop -> 0 callbacks=4 getSamplePosition=0 outputReady=0")) << stop;
        EXPECT_NE(std::string::npos, stop.find(c.outputs)) << stop;
        EXPECT_EQ(ASE_OK, driver->disposeBuffers());
        // Compares the beginning alone, since the timings that follow differ from run to run.
        EXPECT_EQ(0u, LastTraceLine().find("disposeBuffers -> 0 made=4 host_us p50="))
            << LastTraceLine();
        driver->Release();
    }
}
