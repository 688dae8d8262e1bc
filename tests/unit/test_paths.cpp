// Windows paths on Linux: which count as absolute, and drive paths looked
// up in the Wine prefix the registry came from, names matched as Wine does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/log.h>

#include "logcapture.h"
#include "scopedenv.h"
#include "tempdir.h"
#include "platform/paths.h"
#include "platform/unix/paths.h"
#include "platform/registry.h"
#include "platform/unix/processregistry.h"

static void PrintTo(const wxString& text, std::ostream* out)
{
    *out << '"' << text.utf8_string() << '"';
}

namespace
{

namespace fs = std::filesystem;

TEST(IsAbsolutePath, TakesWhatWindowsTakesAsAbsolute)
{
    const struct
    {
        const char* path;
        bool absolute;
    } cases[] =
    {
        { "C:\\windows\\system32\\x.dll", true },
        { "c:asio.dll", true },
        { "z:", true },
        { "\\\\server\\share\\x.dll", true },
        { "\\x.dll", true },
        { "/usr/lib/x.so", true },
        { "asio.dll", false },
        { "sub\\asio.dll", false },
        { "", false },
        { "C", false },
        { "1:\\x.dll", false },
        { ":\\x.dll", false },
        { ".\\x.dll", false },
    };
    for ( const auto& c : cases )
        EXPECT_EQ(c.absolute, platform::IsAbsolutePath(c.path)) << c.path;
}

// A Wine prefix laid out as Wine lays it out: drive C: a link to
// drive_c, names in mixed case.
class WinePrefixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        root = dir.Path();
        prefix = root + "/prefix";
        fs::create_directories(prefix + "/dosdevices");
        fs::create_directories(prefix + "/drive_c/windows/system32");
        fs::create_directories(prefix + "/drive_c/Program Files/Vendor Dir");
        fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        for ( const char* file : { "windows/system32/Asio Driver.DLL", "windows/system32/Same.dll",
                                   "windows/system32/same.dll", "Program Files/Vendor Dir/x.dll" } )
            std::ofstream(prefix + "/drive_c/" + file) << "MZ";
        std::ofstream(prefix + "/system.reg")
            << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
               "[Software\\\\ASIO\\\\From Prefix] 0\n\"CLSID\"=\"{P}\"\n";
        ForgetRegistry();
    }

    void TearDown() override
    {
        ForgetRegistry();
    }

    TempDir dir{ "paths-test" };
    std::string root, prefix;
};

TEST_F(WinePrefixTest, FindsDriveFilesAsWineDoes)
{
    ScopedEnv noFile("ASIOPROBE_REGISTRY", nullptr);
    ScopedEnv wine("WINEPREFIX", prefix.c_str());

    EXPECT_EQ(wxString("C:\\windows"), platform::GetOSDirectory());
    // The registry is the prefix's own.
    EXPECT_TRUE(RegKey(RegKey::HKLM, "Software\\ASIO\\From Prefix").HasValue("CLSID"));

    const std::string system32 = prefix + "/drive_c/windows/system32";
    const struct
    {
        const char* path;
        bool exists;
    } cases[] =
    {
        { "C:\\windows\\system32\\Asio Driver.DLL", true },
        { "c:\\WINDOWS\\SYSTEM32\\asio driver.dll", true },
        { "C:/Windows/System32/ASIO DRIVER.dll", true },
        { "C:\\windows\\\\system32\\.\\..\\system32\\asio driver.dll", true },
        { "C:\\..\\windows\\system32\\asio driver.dll", true },
        { "C:\\PROGRAM FILES\\vendor dir\\X.DLL", true },
        { "C:windows\\system32\\same.dll", true },
        { "C:\\windows\\system32", false },
        { "C:\\windows\\system32\\", false },
        { "C:\\", false },
        { "C:\\windows\\system32\\missing.dll", false },
        { "C:\\windows\\system32\\asio driver.dll\\x", false },
        { "D:\\windows\\system32\\asio driver.dll", false },
        { "\\\\server\\share\\x.dll", false },
        { "\\windows\\system32\\asio driver.dll", false },
        { "windows\\system32\\asio driver.dll", false },
    };
    for ( const auto& c : cases )
        EXPECT_EQ(c.exists, platform::FileExists(c.path)) << c.path;

    EXPECT_TRUE(platform::FileExists(system32 + "/Asio Driver.DLL"));
    EXPECT_FALSE(platform::FileExists(system32 + "/asio driver.dll"));
    EXPECT_FALSE(platform::FileExists(system32));

    // The host path names each entry as it is on disk; an exact match wins
    // over one that differs in case.
    const struct
    {
        const char* dosPath;
        std::string hostPath;
    } resolved[] =
    {
        { "c:\\WINDOWS\\system32\\ASIO driver.dll", "/dosdevices/c:/windows/system32/Asio Driver.DLL" },
        { "C:\\windows\\system32\\Same.dll", "/dosdevices/c:/windows/system32/Same.dll" },
        { "C:\\windows\\system32\\same.dll", "/dosdevices/c:/windows/system32/same.dll" },
        { "C:\\Windows", "/dosdevices/c:/windows" },
    };
    for ( const auto& r : resolved )
    {
        wxString hostPath;
        EXPECT_TRUE(platform::ResolveDosPath(r.dosPath, hostPath)) << r.dosPath;
        EXPECT_EQ(wxString(prefix + r.hostPath), hostPath) << r.dosPath;
    }
    wxString hostPath = "unchanged";
    EXPECT_FALSE(platform::ResolveDosPath("C:\\windows\\missing\\x.dll", hostPath));
    EXPECT_FALSE(platform::ResolveDosPath("\\\\server\\share", hostPath));
    EXPECT_EQ(wxString("unchanged"), hostPath);
}

TEST_F(WinePrefixTest, UsesTheHomePrefixWhenNoneIsNamed)
{
    fs::rename(prefix, root + "/.wine");
    const std::string home = root;
    ScopedEnv noFile("ASIOPROBE_REGISTRY", nullptr);
    ScopedEnv noPrefix("WINEPREFIX", nullptr);
    ScopedEnv homeDir("HOME", home.c_str());

    EXPECT_EQ(wxString("C:\\windows"), platform::GetOSDirectory());
    EXPECT_TRUE(platform::FileExists("C:\\windows\\system32\\asio driver.dll"));
    wxString hostPath;
    EXPECT_TRUE(platform::ResolveDosPath("C:\\windows", hostPath));
    EXPECT_EQ(wxString(home + "/.wine/dosdevices/c:/windows"), hostPath);
}

// A host path goes to the system as fn_str() gives it: ASCII as it is, a
// name beyond ASCII in the bytes of the file's own name (UTF-8 here, also
// under the "C" locale the tests run in).
TEST_F(WinePrefixTest, FindsHostFilesWhateverTheirNames)
{
    const std::string dir = root + "/host drivers";
    fs::create_directories(dir);
    std::ofstream(dir + "/plain.so") << "ELF";
    std::ofstream(dir + "/Caf\xC3\xA9 \xC3\x9C.so") << "ELF";
    const wxString base = wxString::FromUTF8(dir);

    EXPECT_TRUE(platform::FileExists(base + "/plain.so"));
    EXPECT_TRUE(platform::FileExists(base + wxString::FromUTF8("/Caf\xC3\xA9 \xC3\x9C.so")));
    EXPECT_FALSE(platform::FileExists(base + wxString::FromUTF8("/Caf\xC3\xA9.so")));
    EXPECT_FALSE(platform::FileExists(base + "/Plain.so"));
    EXPECT_FALSE(platform::FileExists(base));
    // What follows a NUL is not part of the name the system sees.
    wxString cut = base + "/plain.so";
    cut += wxUniChar(0);
    cut += "x";
    EXPECT_TRUE(platform::FileExists(cut));
}

// Without a prefix there is no Windows directory and no drive, and a home
// without a Wine prefix is no error: the registry is just empty.
TEST_F(WinePrefixTest, KnowsNoDrivesOutsideAPrefix)
{
    const std::string registry = root + "/registry.reg";
    std::ofstream(registry) << "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\ASIO]\n";
    const std::string dosPath = "C:\\windows\\system32\\Asio Driver.DLL";
    const std::string hostPath = prefix + "/drive_c/windows/system32/Asio Driver.DLL";

    const struct
    {
        const char* name;
        const char* registryFile;
        const char* home;
        bool hasAsioKey;
    } cases[] =
    {
        // A named file wins over the prefix.
        { "named file", registry.c_str(), root.c_str(), true },
        { "no .wine in home", nullptr, root.c_str(), false },
        { "no home", nullptr, nullptr, false },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        ScopedEnv file("ASIOPROBE_REGISTRY", c.registryFile);
        ScopedEnv wine("WINEPREFIX", c.registryFile ? prefix.c_str() : nullptr);
        ScopedEnv home("HOME", c.home);
        ForgetRegistry();

        LogCapture log;
        EXPECT_EQ(c.hasAsioKey, RegKey(RegKey::HKLM, "Software\\ASIO").Exists());
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(wxString(), platform::GetOSDirectory());
        EXPECT_FALSE(platform::FileExists(dosPath));
        wxString resolved;
        EXPECT_FALSE(platform::ResolveDosPath(dosPath, resolved));
        EXPECT_TRUE(platform::FileExists(hostPath));
    }
}

} // anonymous namespace
