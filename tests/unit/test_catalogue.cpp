// The registry scan and the life of entries and their drivers, over a
// registry and a scripted driver of the test's own.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "catalogue/scan.h"
#include "catalogue/views.h"
#include "driver/driverinfo.h"
#include "logcapture.h"
#include "snapshotdefaults.h"
#include "platform/unix/regtree.h"

namespace
{

const char kSample[] = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";

typedef std::vector<std::string> Lines;

// Gives each test an empty directory, named to the test driver by an environment variable, for its
// scripts and traces. A test installs its registry with UseExport and writes its script before it
// loads an entry.
class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = wxFileName::CreateTempFileName("asioprobe-catalogue-");
        // CreateTempFileName leaves a file behind; it has to go before a directory can take its
        // name.
        wxRemoveFile(dir);
        ASSERT_TRUE(wxFileName::Mkdir(dir));
        wxSetEnv("ASIOPROBE_TESTDRIVER_DIR", dir);
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
    }

    void TearDown() override
    {
        // COM is closed first, while the registry, the variable and the directory that the driver
        // worked with still stand.
        CoUninitialize();
        ForgetRegistry();
        wxUnsetEnv("ASIOPROBE_TESTDRIVER_DIR");
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }

    void UseExport(const std::string& body)
    {
        const std::string text = "Windows Registry Editor Version 5.00\n\n" + body;
        RegistryTree tree;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(ParseRegistryText(text.data(), text.size(), "test.reg", tree));
        UseRegistry(std::move(tree));
    }

    // One driver key and its class, served by the test driver.
    static std::string DriverKeys(const std::string& name, const std::string& clsid)
    {
        // The scan needs both keys: the first gives name and CLSID, the second the driver's path
        // as the default value of InprocServer32.
        return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\" + name + "]\n\"CLSID\"=\"" + clsid + "\"\n"
               "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32]\n@=\"" +
               std::string(ASIOPROBE_TESTDRIVER) + "\"\n";
    }

    void WriteScript(const std::string& clsid, const std::string& script)
    {
        // The temporary stream is closed at the end of the statement, so the script is complete on
        // disk before a driver is loaded.
        std::ofstream(std::string(dir.utf8_string()) + "/" + clsid + ".script") << script;
    }

    Lines Trace(const std::string& clsid)
    {
        // A trace that does not exist reads as no lines, for which Count gives 0.
        std::ifstream in(std::string(dir.utf8_string()) + "/" + clsid + ".trace");
        Lines lines;
        for ( std::string line; std::getline(in, line); )
            lines.push_back(line);
        return lines;
    }

    int Count(const Lines& lines, const std::string& prefix)
    {
        int count = 0;
        for ( const std::string& line : lines )
            count += line.compare(0, prefix.size(), prefix) == 0;
        return count;
    }

    // Scans and hands back the one entry that results.
    DriverEntry* ScanOne(DriverList& drivers)
    {
        // EXPECT rather than ASSERT, which cannot be used in a function returning a value; callers
        // assert on the pointer, null unless there is exactly one entry.
        EXPECT_TRUE(ScanDrivers(drivers));
        EXPECT_EQ(1u, drivers.GetCount());
        return drivers.GetCount() == 1 ? drivers.GetFirst()->GetData() : nullptr;
    }

    wxString dir;
};

} // anonymous namespace

TEST_F(CatalogueTest, MissingKeyLeavesTheListUntouched)
{
    UseExport("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n");
    DriverList drivers;
    DriverEntry kept;
    // An entry on the stack can go into the list, because the list does not delete what it holds.
    drivers.Append(&kept);
    LogCapture log;
    EXPECT_FALSE(ScanDrivers(drivers));
    EXPECT_EQ(Lines{ "Error: Fail to find ASIO registry key." }, log.lines);
    EXPECT_EQ(1u, drivers.GetCount());
}

TEST_F(CatalogueTest, ScanAppendsInRegistryOrderAndSkipsSilentlyNothing)
{
    // The keys are written as zeta, Middle, Alpha but are scanned by name without regard to case.
    // Middle has no CLSID, so it costs one error line and no entry: the list ends with the kept
    // one, Alpha and zeta.
    UseExport(DriverKeys("zeta", "{33333333-3333-3333-3333-333333333333}") +
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Middle]\n" +
              DriverKeys("Alpha", "{11111111-1111-1111-1111-111111111111}"));
    DriverList drivers;
    DriverEntry kept;
    drivers.Append(&kept);
    LogCapture log;
    EXPECT_TRUE(ScanDrivers(drivers));
    EXPECT_EQ(Lines{ "Error: Cannot find CLSID for ASIO driver" }, log.lines);
    ASSERT_EQ(3u, drivers.GetCount());
    // Nothing is emptied first: the scan appends behind what was there.
    DriverList::compatibility_iterator node = drivers.GetFirst();
    EXPECT_EQ(&kept, node->GetData());
    node = node->GetNext();
    EXPECT_EQ("Alpha", node->GetData()->GetName());
    EXPECT_EQ("{11111111-1111-1111-1111-111111111111}", node->GetData()->GetClsid());
    EXPECT_EQ(ASIOPROBE_TESTDRIVER, node->GetData()->GetPath());
    EXPECT_EQ("zeta", node->GetNext()->GetData()->GetName());
}

TEST_F(CatalogueTest, CopiesNeverShareTheDriver)
{
    UseExport(DriverKeys("Sample", kSample));
    // An empty script is enough to make the class available; without the file the driver could not
    // be created.
    WriteScript(kSample, "");
    DriverList drivers;
    DriverEntry* entry = ScanOne(drivers);
    ASSERT_TRUE(entry);
    ASSERT_EQ(ASE_OK, entry->LoadDriver(nullptr));
    {
        DriverEntry copy(*entry);
        EXPECT_FALSE(copy.IsLoaded());
        EXPECT_EQ(entry->GetName(), copy.GetName());
        EXPECT_EQ(entry->GetClsid(), copy.GetClsid());
        EXPECT_EQ(entry->GetPath(), copy.GetPath());
        DriverEntry assigned;
        assigned = *entry;
        EXPECT_FALSE(assigned.IsLoaded());
        EXPECT_EQ(entry->GetPath(), assigned.GetPath());
    }
    // Both copies are gone by now. Had either held the driver, its destructor would have left a
    // Release line.
    EXPECT_EQ(0, Count(Trace(kSample), "Release"));
    EXPECT_TRUE(entry->IsLoaded());
    EXPECT_EQ(ASE_OK, entry->UnloadDriver());
    // Unloading an entry that holds nothing succeeds too, and the counts below show that it does
    // not release again.
    EXPECT_EQ(ASE_OK, entry->UnloadDriver());
    EXPECT_EQ(1, Count(Trace(kSample), "Release -> 0"));
    EXPECT_EQ(1, Count(Trace(kSample), "Release"));
}

TEST_F(CatalogueTest, DestroyingTheListDestroysNoEntry)
{
    UseExport(DriverKeys("Sample", kSample));
    WriteScript(kSample, "");
    // Declared outside the block so that the pointer survives the list.
    DriverEntry* entry;
    {
        DriverList drivers;
        entry = ScanOne(drivers);
        ASSERT_TRUE(entry);
        ASSERT_EQ(ASE_OK, entry->LoadDriver(nullptr));
    }
    // The entry outlived its list, still holding its driver.
    EXPECT_TRUE(entry->IsLoaded());
    EXPECT_EQ(0, Count(Trace(kSample), "Release"));
    // The entry's destructor releases the driver; no UnloadDriver call is needed first.
    delete entry;
    EXPECT_EQ(1, Count(Trace(kSample), "Release -> 0"));
}

TEST_F(CatalogueTest, LoadingTwiceKeepsTheFirstInstance)
{
    UseExport(DriverKeys("Sample", kSample));
    WriteScript(kSample, "version 7\n");
    DriverList drivers;
    DriverEntry* entry = ScanOne(drivers);
    ASSERT_TRUE(entry);
    LogCapture log;
    ASSERT_EQ(ASE_OK, entry->LoadDriver(nullptr));
    // A second load is refused quietly: an error code, no log line, and no new instance, as the
    // counts of create and init show.
    EXPECT_EQ(ASE_NotPresent, entry->LoadDriver(nullptr));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(entry->IsLoaded());
    // The version comes from the script, so the first instance still answers after the refused
    // load.
    EXPECT_EQ(7, entry->getDriverVersion());
    EXPECT_EQ(1, Count(Trace(kSample), "create"));
    EXPECT_EQ(1, Count(Trace(kSample), "init"));
    entry->UnloadDriver();
}

TEST_F(CatalogueTest, FailedInitReleasesAndLogsTheDriversWords)
{
    UseExport(DriverKeys("Sample", kSample));
    // The percent signs show that the driver's message is logged as text: used as a format string,
    // %d and %s would not come through unchanged.
    WriteScript(kSample, "init 0\nerrorMessage \"Device busy: 100%d %s\"\n");
    DriverList drivers;
    DriverEntry* entry = ScanOne(drivers);
    ASSERT_TRUE(entry);
    LogCapture log;
    EXPECT_EQ(ASE_NotPresent, entry->LoadDriver(nullptr));
    EXPECT_EQ((Lines{ "Error: Fail to initialize Sample.", "Error: Device busy: 100%d %s" }), log.lines);
    EXPECT_FALSE(entry->IsLoaded());
    // The driver is gone by then, so its message is to be found in the log only.
    EXPECT_TRUE(entry->ErrorMessage().empty());
    EXPECT_EQ(1, Count(Trace(kSample), "Release -> 0"));
    EXPECT_EQ(1, Count(Trace(kSample), "Release"));
}

TEST_F(CatalogueTest, UnregisteredClassFailsCreation)
{
    UseExport(DriverKeys("Sample", kSample));
    DriverList drivers;
    DriverEntry* entry = ScanOne(drivers);
    ASSERT_TRUE(entry);
    LogCapture log;
    // No script: the driver has no such class to give.
    EXPECT_EQ(ASE_NotPresent, entry->LoadDriver(nullptr));
    // 0x80040111 is COM's CLASS_E_CLASSNOTAVAILABLE, the answer of a server that does not offer
    // the class.
    EXPECT_EQ(Lines{ std::string("Error: Fail to create driver ") + kSample +
                     " instance. Error code 0x80040111." }, log.lines);
    EXPECT_FALSE(entry->IsLoaded());
}

TEST_F(CatalogueTest, ResetAfterCollectAndCollectsThatAppend)
{
    UseExport(DriverKeys("Sample", kSample));
    // One input, two outputs and a single accepted rate, so each Collect adds a known number of
    // items to each array.
    WriteScript(kSample, "channels 1 2\nlatencies 5 6\nfuture default ASE_SUCCESS\n"
                         "ioFormat default ASE_SUCCESS\ncanSampleRate default ASE_NotPresent\n"
                         "canSampleRate 48000 ASE_OK\n");
    DriverList drivers;
    DriverEntry* entry = ScanOne(drivers);
    ASSERT_TRUE(entry);

    DriverInfo info;
    ASSERT_TRUE(info.Collect(*entry, nullptr));
    entry->UnloadDriver();
    // Without a Reset the second Collect adds to what the first found.
    ASSERT_TRUE(info.Collect(*entry, nullptr));
    entry->UnloadDriver();
    // 1023 is the ten lowest bits set. Collecting twice leaves it as it is, so the flags are not
    // summed.
    EXPECT_EQ(1023, info.capabilities);
    // Each Collect found 48000 alone, so it stands here twice.
    ASSERT_EQ(2u, info.supportedRates.GetCount());
    EXPECT_EQ(48000, info.supportedRates[1]);
    EXPECT_EQ("In 1", info.inputChannels[1].name);
    // The outputs now read Out 1, Out 2, Out 1, Out 2, so index 3 is the second Collect's last
    // one.
    EXPECT_EQ("Out 2", info.outputChannels[3].name);

    info.Reset();
    ExpectDefaultSnapshot(info);

    // Cleared arrays take new channels from position 0 again.
    ASSERT_TRUE(info.Collect(*entry, nullptr));
    entry->UnloadDriver();
    // Index 1 again, where it would be 5 had Reset kept the four earlier outputs.
    EXPECT_EQ("Out 2", info.outputChannels[1].name);
    EXPECT_EQ(1u, info.supportedRates.GetCount());
}

TEST(ViewOption, NamesTheViewsThe64BitOneFirst)
{
    // Only the three exact words are accepted: other case, a leading space or a comma list is
    // refused, and a refusal leaves `views` empty. For "all" the order matters, as 64 has to come
    // first.
    const struct
    {
        const char* text;
        bool valid;
        std::vector<int> views;
    } cases[] =
    {
        { "64", true, { 64 } },
        { "32", true, { 32 } },
        { "all", true, { 64, 32 } },
        { "ALL", false, {} },
        { "", false, {} },
        { "16", false, {} },
        { "64,32", false, {} },
        { " 64", false, {} },
    };
    for ( const auto& c : cases )
    {
        std::vector<int> views;
        EXPECT_EQ(c.valid, ParseViews(c.text, views)) << c.text;
        EXPECT_EQ(c.views, views) << c.text;
    }
}

// A 32-bit Windows, which Wine cannot be, has the 32-bit view only.
TEST(ViewOption, KeepsTheViewsTheSystemHas)
{
    // When no asked view remains, the call fails with an error and the list stays as asked, as in
    // the last case. Dropping one of two is merely reported at the verbose level, and asking for
    // 32 alone on such a system logs nothing.
    const struct
    {
        std::vector<int> asked;
        bool has64BitView;
        bool kept;
        std::vector<int> views;
        Lines log;
    } cases[] =
    {
        { { 64, 32 }, true, true, { 64, 32 }, {} },
        { { 64 }, true, true, { 64 }, {} },
        { { 32 }, false, true, { 32 }, {} },
        { { 64, 32 }, false, true, { 32 },
          { "Level 5: This Windows is 32-bit: its only registry view, the 32-bit one, is read." } },
        { { 64 }, false, false, { 64 },
          { "Error: This Windows is 32-bit: it has no 64-bit registry view to read." } },
    };
    // The "Level 5" line is logged only with the verbose flag on. The flag is global to wxLog, so
    // it is put back for the tests that follow.
    const bool wasVerbose = wxLog::GetVerbose();
    wxLog::SetVerbose(true);
    for ( const auto& c : cases )
    {
        std::vector<int> views = c.asked;
        LogCapture log;
        EXPECT_EQ(c.kept, KeepViewsOfSystem(views, c.has64BitView));
        EXPECT_EQ(c.views, views);
        EXPECT_EQ(c.log, log.lines);
    }
    wxLog::SetVerbose(wasVerbose);
}

// The key missing from one view is no error while the other has it; missing
// from both, it is one error, as for a single view.
TEST_F(CatalogueTest, ViewsWithoutTheKeyAddNothing)
{
    // The driver and its class stand under Wow6432Node alone, so the 32-bit view finds them and
    // the 64-bit view finds no ASIO key.
    const std::string only32 =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\ASIO\\Device 32]\n\"CLSID\"=\"" +
        std::string(kSample) + "\"\n[HKEY_CLASSES_ROOT\\Wow6432Node\\CLSID\\" + kSample +
        "\\InprocServer32]\n@=\"" + ASIOPROBE_TESTDRIVER + "\"\n";
    const struct
    {
        std::string registry;
        std::vector<int> views;
        bool found;
        size_t listed;
        Lines log;
    } cases[] =
    {
        { only32, { 64, 32 }, true, 1, {} },
        { only32, { 64 }, false, 0, { "Error: Fail to find ASIO registry key." } },
        { "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n", { 64, 32 }, false, 0,
          { "Error: Fail to find ASIO registry key." } },
    };
    for ( const auto& c : cases )
    {
        // Each case replaces the registry of the one before.
        UseExport(c.registry);
        DriverList drivers;
        ScanFailures failures;
        LogCapture log;
        EXPECT_EQ(c.found, ScanDrivers(drivers, failures, c.views));
        EXPECT_EQ(c.listed, drivers.GetCount());
        EXPECT_EQ(c.log, log.lines);
        if ( !c.found )
        {
            // The failure record has to name the missing key as the step, whether one view or both
            // were read.
            EXPECT_EQ(kScanAsioKeyMissing, failures.step);
        }
        for ( DriverList::compatibility_iterator node = drivers.GetFirst(); node; node = node->GetNext() )
        {
            EXPECT_EQ(32, node->GetData()->GetViewBits());
            // The list does not own its entries, so they are deleted here. The loop goes on
            // through the node, which outlives its data.
            delete node->GetData();
        }
    }
}
