// RegKey, our wxRegKey for Linux: its results, and its log lines word for
// word, over a registry of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/log.h>

#include "logcapture.h"
#include "scopedenv.h"
#include "platform/registry.h"
#include "platform/unix/processregistry.h"
#include "platform/unix/regfile.h"

// Declared at global scope, beside wxString itself, so that GoogleTest finds it by
// argument-dependent lookup; inside the anonymous namespace below it would not be considered.
// Failed comparisons then print the text as quoted UTF-8.
static void PrintTo(const wxString& text, std::ostream* out)
{
    *out << '"' << text.utf8_string() << '"';
}

namespace
{

// Tail shared by the log lines for a missing key and a missing value. It is a plain pointer, so
// the expected lines wrap their first half in std::string before adding it.
const char* const notFound = " (error 2: The system cannot find the file specified.)";

// Backslashes are escaped twice: C++ turns four into two, and the registry parser turns those two
// into one, so the second key is Software\ASIO\beta. The subkeys of ASIO are deliberately out of
// order here, since the enumeration test expects them sorted. Several tests depend on these exact
// names and values, so a new subkey below ASIO also changes what that test must expect.
const char testRegistry[] =
    "WINE REGISTRY Version 2\n"
    "[Software\\\\ASIO\\\\beta] 0\n"
    "\"CLSID\"=\"{B}\"\n"
    "[Software\\\\ASIO\\\\_last] 0\n"
    "[Software\\\\ASIO\\\\Alpha Pro] 0\n"
    "[Software\\\\Values] 0\n"
    "@=\"default text\"\n"
    "\"Text\"=\"plain\"\n"
    "\"Expand\"=str(2):\"%ASIOPROBE_TEST_DIR%\\\\x.dll\"\n"
    "\"Binary\"=hex:41,00,42,00,00,00,43,00\n"
    "\"Number\"=dword:00000041\n"
    "\"Multi\"=str(7):\"one\\0two\\0\"\n"
    "\"Empty\"=hex:\n"
    "\"Odd\"=hex:41,00,42\n"
    "\"Unicode\"=\"\\xe9\\xd83c\\xdfb5\"\n"
    "[Software\\\\Classes\\\\CLSID\\\\{B}\\\\InprocServer32] 0\n"
    "@=\"C:\\\\x.dll\"\n";

// Gives each test a freshly parsed copy of testRegistry, so a test may replace the registry
// without affecting the next one.
class RegKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tree is filled completely before it is installed. If parsing fails, the fatal
        // assertion ends SetUp and the test body is not run against some other registry.
        RegistryTree tree;
        // The size of the array counts the literal's closing NUL, which is not part of the
        // registry text, hence the minus one.
        ASSERT_TRUE(ParseRegistryText(testRegistry, sizeof(testRegistry) - 1, "test", tree));
        UseRegistry(std::move(tree));
    }

    void TearDown() override
    {
        // Drops the installed tree, so that later lookups do not see this test's keys.
        ForgetRegistry();
    }

    // Walks the subkeys the way callers do: GetFirstKey starts, GetNextKey continues from the
    // index it is handed back. When indexes is given, it receives the index after each successful
    // call and then the one left by the call that ended the walk. Entries are appended, never
    // cleared, so a vector used twice holds both walks.
    static std::vector<wxString> ListSubkeys(RegKey& key, std::vector<long>* indexes = nullptr)
    {
        std::vector<wxString> names;
        wxString name;
        // An arbitrary start value: GetFirstKey has to set the index itself and not go on from
        // what the caller left there.
        long index = 42;
        for ( bool more = key.GetFirstKey(name, index); more; more = key.GetNextKey(name, index) )
        {
            names.push_back(name);
            if ( indexes )
                indexes->push_back(index);
        }
        // One entry more than there are names: the index as the failing call left it, which the
        // tests expect to be -1.
        if ( indexes )
            indexes->push_back(index);
        return names;
    }
};

TEST_F(RegKeyTest, NamesKeysAsWxDoes)
{
    // These parents are never opened, so the children built from them below are named from the
    // parent's path alone.
    const RegKey software(RegKey::HKLM, "software");
    const RegKey root(RegKey::HKLM, "");
    const RegKey classes(RegKey::HKCR, "CLSID");

    const struct
    {
        RegKey key;
        const char* shortName;
        // Null means that only the short name is checked for that case.
        const char* longName;
    } cases[] =
    {
        { RegKey(RegKey::HKLM, "software\\asio"), "HKLM\\software\\asio", "HKEY_LOCAL_MACHINE\\software\\asio" },
        { RegKey(RegKey::HKCR, ""), "HKCR", "HKEY_CLASSES_ROOT" },
        { RegKey(RegKey::HKCU, "Software\\"), "HKCU\\Software", "HKEY_CURRENT_USER\\Software" },
        { RegKey(RegKey::HKLM, "a\\\\"), "HKLM\\a\\", "HKEY_LOCAL_MACHINE\\a\\" },
        { RegKey(software, "asio"), "HKLM\\software\\asio", nullptr },
        { RegKey(software, "\\asio"), "HKLM\\software\\asio", nullptr },
        { RegKey(software, "asio\\"), "HKLM\\software\\asio", nullptr },
        { RegKey(software, ""), "HKLM\\software", nullptr },
        { RegKey(root, "asio"), "HKLM\\asio", nullptr },
        { RegKey(classes, "{B}"), "HKCR\\CLSID\\{B}", "HKEY_CLASSES_ROOT\\CLSID\\{B}" },
    };

    for ( const auto& c : cases )
    {
        EXPECT_EQ(wxString(c.shortName), c.key.GetName());
        if ( c.longName )
        {
            EXPECT_EQ(wxString(c.longName), c.key.GetName(false));
        }
    }
}

TEST_F(RegKeyTest, TellsWhichKeysExistSilently)
{
    // Lookup ignores case and forgives one trailing backslash. A leading one, a doubled one inside
    // the path, or two at the end leave an empty component, which matches no key. HKCR is served
    // from Software\Classes of HKLM, so clsid\{b} is found there, while Software\ASIO is not a
    // path below HKCR.
    const struct
    {
        RegKey::StdKey root;
        const char* path;
        bool exists;
    } cases[] =
    {
        { RegKey::HKLM, "Software\\ASIO", true },
        { RegKey::HKLM, "SOFTWARE\\asio\\BETA", true },
        { RegKey::HKLM, "Software\\ASIO\\", true },
        { RegKey::HKLM, "", true },
        { RegKey::HKCU, "", true },
        { RegKey::HKCR, "", true },
        { RegKey::HKCR, "clsid\\{b}\\InprocServer32", true },
        { RegKey::HKLM, "Software\\Classes\\CLSID\\{B}", true },
        { RegKey::HKLM, "Software\\Missing", false },
        { RegKey::HKLM, "Software\\\\ASIO", false },
        { RegKey::HKLM, "\\Software", false },
        { RegKey::HKLM, "Software\\ASIO\\\\", false },
        { RegKey::HKCU, "Software\\ASIO", false },
        { RegKey::HKCR, "Software\\ASIO", false },
    };

    LogCapture log;
    for ( const auto& c : cases )
    {
        const RegKey key(c.root, c.path);
        EXPECT_EQ(c.exists, key.Exists()) << key.GetName();
        // Asking whether a key exists must not leave it open as a side effect.
        EXPECT_FALSE(key.IsOpened()) << key.GetName();
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RegKeyTest, OpensForReadingOnly)
{
    LogCapture log;
    RegKey asio(RegKey::HKLM, "Software\\ASIO");
    // The lines must still be empty after a successful open; the three failures that follow add
    // one line each.
    EXPECT_TRUE(asio.Open(RegKey::Read));
    EXPECT_TRUE(asio.IsOpened());
    EXPECT_TRUE(log.lines.empty());

    // Asked for more than it has, an open key closes and tries again.
    EXPECT_FALSE(asio.Open(RegKey::Write));
    EXPECT_FALSE(asio.IsOpened());
    // The failed Write has already closed the key, and closing a closed key still succeeds.
    EXPECT_TRUE(asio.Close());

    RegKey missing(RegKey::HKLM, "Software\\Missing");
    EXPECT_FALSE(missing.Open(RegKey::Read));
    EXPECT_FALSE(missing.IsOpened());

    // This key was never open, so the refusal of write access does not depend on an earlier Read.
    RegKey values(RegKey::HKLM, "Software\\Values");
    EXPECT_FALSE(values.Open(RegKey::Write));

    const std::vector<std::string> expected =
    {
        "Error: Can't open registry key 'HKLM\\Software\\ASIO' (error 5: Access is denied.)",
        std::string("Error: Can't open registry key 'HKLM\\Software\\Missing'") + notFound,
        "Error: Can't open registry key 'HKLM\\Software\\Values' (error 5: Access is denied.)",
    };
    // Compared as a whole, so an additional line, for instance from Close, would fail the test as
    // well.
    EXPECT_EQ(expected, log.lines);
}

// An open key is not opened again, and keeps reading the registry it was
// opened in when that one is replaced.
TEST_F(RegKeyTest, OpenKeyOutlivesTheRegistry)
{
    RegKey values(RegKey::HKLM, "Software\\Values");
    ASSERT_TRUE(values.Open(RegKey::Read));
    // The new registry is empty, so whatever succeeds from here on can only come from the tree the
    // key was opened in. An open key therefore has to keep that tree usable after it is replaced.
    UseRegistry(RegistryTree());

    EXPECT_TRUE(values.Open(RegKey::Read));
    EXPECT_TRUE(values.Exists());
    wxString text;
    EXPECT_TRUE(values.QueryValue("Text", text));
    EXPECT_EQ(wxString("plain"), text);

    // Closing gives up the old tree. The next lookups go by path to the empty registry, find
    // nothing, and say nothing.
    values.Close();
    LogCapture log;
    EXPECT_FALSE(values.Exists());
    EXPECT_FALSE(values.HasValue("Text"));
    EXPECT_TRUE(log.lines.empty());
}

// A key made from an open one is looked up below it; in a registry put in
// its place meanwhile, from the root again, as wxRegKey would.
TEST_F(RegKeyTest, KeysMadeFromAnOpenKeyFindWhatTheirPathNames)
{
    RegKey asio(RegKey::HKLM, "Software\\ASIO");
    ASSERT_TRUE(asio.Open(RegKey::Read));
    RegKey root(RegKey::HKLM, "");
    ASSERT_TRUE(root.Open(RegKey::Read));

    // Below asio, a leading backslash is taken as the separator and one trailing backslash is
    // dropped, so all three spellings reach beta. An empty subkey means the parent itself. Below
    // the root with its empty path the leading backslash is not forgiven, just as for a key built
    // from the full path.
    const struct
    {
        // A reference, so that each case uses the very parent opened above.
        const RegKey& parent;
        const char* subkey;
        bool exists;
    } cases[] =
    {
        { asio, "beta", true },
        { asio, "BETA\\", true },
        { asio, "\\beta", true },
        { asio, "", true },
        { asio, "beta\\\\", false },
        { asio, "missing", false },
        { root, "software\\asio\\beta", true },
        { root, "\\Software", false },
    };
    LogCapture log;
    for ( const auto& c : cases )
    {
        const RegKey key(c.parent, c.subkey);
        EXPECT_EQ(c.exists, key.Exists()) << key.GetName();
    }

    // Made while asio is open on the first registry, but not looked up until that registry has
    // been replaced.
    RegKey beta(asio, "beta");
    RegistryTree other;
    // The new registry has Gamma below Software\ASIO but no beta, which is the reverse of the old
    // one.
    other.GetRootNode(RegistryTree::LocalMachine).AddSubkey("Software").AddSubkey("ASIO").AddSubkey("Gamma");
    UseRegistry(std::move(other));
    EXPECT_FALSE(beta.Exists());
    // The parent is still open on the old tree, which has no Gamma. Success shows that the child
    // was found by its full path in the current registry.
    EXPECT_TRUE(RegKey(asio, "gamma").Exists());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RegKeyTest, HasValueIsSilent)
{
    // An empty name stands for the key's default value, which Values has and ASIO lacks. A value
    // without data still counts as present, and a missing key just gives false instead of a logged
    // error.
    const struct
    {
        const char* path;
        const char* name;
        bool has;
    } cases[] =
    {
        { "Software\\Values", "Text", true },
        { "Software\\Values", "tEXT", true },
        { "Software\\Values", "", true },
        { "Software\\Values", "Empty", true },
        { "Software\\Values", "Missing", false },
        { "Software\\ASIO", "", false },
        { "Software\\ASIO\\beta", "clsid", true },
        { "Software\\Missing", "CLSID", false },
    };

    LogCapture log;
    for ( const auto& c : cases )
    {
        const RegKey key(RegKey::HKLM, c.path);
        EXPECT_EQ(c.has, key.HasValue(c.name)) << c.path << " " << c.name;
    }
    EXPECT_TRUE(log.lines.empty());
}

// Every type reads as text up to its first NUL; only REG_EXPAND_SZ is
// expanded, and not when raw.
TEST_F(RegKeyTest, ReadsEachTypeAsText)
{
    // The variable named in the Expand value; the raw case must return the reference to it
    // unexpanded.
    ScopedEnv dir("ASIOPROBE_TEST_DIR", "/opt/asio");
    // Data is read as little-endian UTF-16 up to the first zero unit. Binary holds A, B, a zero
    // and C, so it gives AB. The number 0x41 is stored as 41 00 00 00, which is A and then a zero.
    // Multi stops after its first string, and the lone third byte of Odd is dropped. In Unicode
    // the pair d83c dfb5 becomes one character, U+1F3B5, four bytes in UTF-8.
    const struct
    {
        const char* name;
        bool raw;
        wxString text;
    } cases[] =
    {
        { "", false, "default text" },
        { "TEXT", false, "plain" },
        { "Expand", false, "/opt/asio\\x.dll" },
        { "Expand", true, "%ASIOPROBE_TEST_DIR%\\x.dll" },
        { "Binary", false, "AB" },
        { "Number", false, "A" },
        { "Multi", false, "one" },
        { "Empty", false, "" },
        { "Odd", false, "A" },
        { "Unicode", false, wxString::FromUTF8("\xC3\xA9\xF0\x9F\x8E\xB5") },
    };

    LogCapture log;
    for ( const auto& c : cases )
    {
        const RegKey key(RegKey::HKLM, "Software\\Values");
        // A value to overwrite: for the Empty case, success alone would not show that the text was
        // really set to an empty string.
        wxString text = "untouched";
        EXPECT_TRUE(key.QueryValue(c.name, text, c.raw)) << c.name;
        EXPECT_EQ(c.text, text) << c.name;
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RegKeyTest, FailedReadsSayWhichValueAndLeaveTheTextAlone)
{
    // For the default value the message names just the key, with no backslash after it. A named
    // value is appended to the key's name as if it were one more path component.
    const struct
    {
        const char* path;
        const char* name;
        std::vector<std::string> lines;
    } cases[] =
    {
        { "Software\\Values", "Missing",
          { std::string("Error: Can't read value of 'HKLM\\Software\\Values\\Missing'") + notFound } },
        { "Software\\ASIO", "",
          { std::string("Error: Can't read value of 'HKLM\\Software\\ASIO'") + notFound } },
        // As wxRegKey does: the key's own failure first, then the read's.
        { "Software\\Missing", "CLSID",
          { std::string("Error: Can't open registry key 'HKLM\\Software\\Missing'") + notFound,
            std::string("Error: Can't read value of 'HKLM\\Software\\Missing\\CLSID'") + notFound } },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.path);
        // Created anew for each case, so that its lines are compared with that case's alone.
        LogCapture log;
        const RegKey key(RegKey::HKLM, c.path);
        wxString text = "untouched";
        EXPECT_FALSE(key.QueryValue(c.name, text));
        // A caller may therefore put a fallback in the variable before reading.
        EXPECT_EQ(wxString("untouched"), text);
        EXPECT_EQ(c.lines, log.lines);
    }
}

// As ExpandEnvironmentStringsW: names match exactly first, then without
// regard to case; what names no variable stays as written.
TEST_F(RegKeyTest, ExpandsEnvironmentVariables)
{
    ScopedEnv dir("ASIOPROBE_TEST_DIR", "/opt/asio");
    // Two variables whose names differ only in case. Each spelling must get its own value, which a
    // search that ignored case from the start could not ensure.
    ScopedEnv upper("ASIOPROBE_TEST_CASE", "upper");
    ScopedEnv lower("asioprobe_test_case", "lower");
    // Null stands for no value, so the test does not depend on what the surrounding environment
    // holds under this name.
    ScopedEnv unset("ASIOPROBE_TEST_UNSET", nullptr);

    // An unknown name keeps both percent signs and does not stop the scan: in the fifth case the
    // reference after the b is still replaced. A percent sign without a partner and an empty pair
    // stay as they are.
    const struct
    {
        const char* text;
        const char* expanded;
    } cases[] =
    {
        { "%ASIOPROBE_TEST_DIR%\\x.dll", "/opt/asio\\x.dll" },
        { "%asioprobe_test_dir%", "/opt/asio" },
        { "%asioprobe_test_case%-%ASIOPROBE_TEST_CASE%", "lower-upper" },
        { "%ASIOPROBE_TEST_DIR%%ASIOPROBE_TEST_DIR%", "/opt/asio/opt/asio" },
        { "a%ASIOPROBE_TEST_UNSET%b%ASIOPROBE_TEST_DIR%", "a%ASIOPROBE_TEST_UNSET%b/opt/asio" },
        { "100%", "100%" },
        { "%", "%" },
        { "%%", "%%" },
        { "%ASIOPROBE_TEST_DIR", "%ASIOPROBE_TEST_DIR" },
        { "no variables", "no variables" },
    };

    for ( const auto& c : cases )
    {
        RegistryTree tree;
        std::vector<unsigned char> data;
        // Widens each character to a little-endian UTF-16 unit by adding a zero high byte, so the
        // case texts must stay ASCII. The text of a single percent sign becomes 25 00, followed by
        // the terminator 00 00.
        for ( const char* p = c.text; *p; ++p )
            data.insert(data.end(), { static_cast<unsigned char>(*p), 0 });
        data.insert(data.end(), { 0, 0 });
        tree.GetRootNode(RegistryTree::LocalMachine).AddSubkey("K").SetValue("v", REG_EXPAND_SZ, data);
        // Replaces the fixture's registry, and then that of the previous case; TearDown drops the
        // last one.
        UseRegistry(std::move(tree));

        wxString text;
        EXPECT_TRUE(RegKey(RegKey::HKLM, "K").QueryValue("v", text)) << c.text;
        EXPECT_EQ(wxString(c.expanded), text) << c.text;
    }
}

TEST_F(RegKeyTest, EnumeratesSubkeysInWindowsOrder)
{
    LogCapture log;
    RegKey asio(RegKey::HKLM, "SOFTWARE\\ASIO");
    std::vector<long> indexes;
    // The order of names compared in upper case: A and B come before the underscore, which follows
    // Z in ASCII. Comparing in lower case would put _last first.
    const std::vector<wxString> expected = { "Alpha Pro", "beta", "_last" };
    EXPECT_EQ(expected, ListSubkeys(asio, &indexes));
    // After each success the index is the position to ask for next: 1 after Alpha Pro, 2 after
    // beta, 3 after _last. The failing call sets it to -1.
    EXPECT_EQ((std::vector<long>{ 1, 2, 3, -1 }), indexes);

    // Past the end it stays there.
    wxString name = "unchanged";
    long index = -1;
    EXPECT_FALSE(asio.GetNextKey(name, index));
    EXPECT_EQ(-1, index);
    // 3 is the first position past the three subkeys, 99 lies far beyond them, and -5 is negative
    // without being the end mark. Each ends the walk and is reset to -1.
    for ( long past : { 3L, 99L, -5L } )
    {
        index = past;
        EXPECT_FALSE(asio.GetNextKey(name, index)) << past;
        EXPECT_EQ(-1, index) << past;
    }
    // None of the failing calls may touch the caller's name.
    EXPECT_EQ(wxString("unchanged"), name);

    RegKey leaf(RegKey::HKLM, "Software\\ASIO\\beta");
    EXPECT_TRUE(ListSubkeys(leaf, &indexes).empty());
    EXPECT_EQ(-1, indexes.back());

    // Listing the root of HKCR gives the subkeys of Software\Classes.
    RegKey classes(RegKey::HKCR, "");
    EXPECT_EQ(std::vector<wxString>{ "CLSID" }, ListSubkeys(classes));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RegKeyTest, EnumerationFailuresAreLogged)
{
    LogCapture log;
    // GetFirstKey opens a closed key itself, so the failure reported here is that of opening it.
    RegKey missing(RegKey::HKLM, "Software\\Missing");
    EXPECT_TRUE(ListSubkeys(missing).empty());

    // GetNextKey, unlike GetFirstKey, does not open the key. Software\ASIO exists and has subkeys,
    // yet the call fails with an invalid handle.
    const RegKey closed(RegKey::HKLM, "Software\\ASIO");
    wxString name;
    long index = 0;
    EXPECT_FALSE(closed.GetNextKey(name, index));

    const std::vector<std::string> expected =
    {
        std::string("Error: Can't open registry key 'HKLM\\Software\\Missing'") + notFound,
        "Error: Can't enumerate subkeys of key 'HKLM\\Software\\ASIO' (error 6: The handle is invalid.)",
    };
    EXPECT_EQ(expected, log.lines);
}

// The 32-bit view finds what a 32-bit process registered on a 64-bit
// Windows: in Wine's system.reg the classes are below Software\Classes, in
// an export below HKEY_CLASSES_ROOT; the name stays the one asked for.
TEST(RegKeyView, ThirtyTwoBitViewReadsTheWow6432NodeCopies)
{
    const char wineFile[] =
        "WINE REGISTRY Version 2\n"
        "[Software\\\\ASIO\\\\Own] 0\n"
        "\"From\"=\"64\"\n"
        "[Software\\\\Wow6432Node\\\\ASIO\\\\Other] 0\n"
        "\"From\"=\"32\"\n"
        "[Software\\\\Classes\\\\CLSID\\\\{A}] 0\n"
        "\"From\"=\"64\"\n"
        "[Software\\\\Classes\\\\Wow6432Node\\\\CLSID\\\\{A}] 0\n"
        "\"From\"=\"32\"\n"
        "[Software\\\\Classes\\\\.wav] 0\n"
        "\"From\"=\"shared\"\n";
    // Holds the same keys and values as wineFile, so that one table of cases serves both. Key
    // names in this format have single backslashes, so they are escaped only once, for C++.
    const char exportFile[] =
        "Windows Registry Editor Version 5.00\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Own]\n"
        "\"From\"=\"64\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\ASIO\\Other]\n"
        "\"From\"=\"32\"\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\{A}]\n"
        "\"From\"=\"64\"\n"
        "[HKEY_CLASSES_ROOT\\Wow6432Node\\CLSID\\{A}]\n"
        "\"From\"=\"32\"\n"
        "[HKEY_CLASSES_ROOT\\.wav]\n"
        "\"From\"=\"shared\"\n";

    const RegKey::WOW64ViewMode own = RegKey::WOW64ViewMode_Default;
    const RegKey::WOW64ViewMode v32 = RegKey::WOW64ViewMode_32;
    const RegKey::WOW64ViewMode v64 = RegKey::WOW64ViewMode_64;
    // In the 32-bit view Software\ASIO\Other is read from Software\Wow6432Node\ASIO\Other, but
    // Software\Classes\CLSID from Software\Classes\Wow6432Node\CLSID, with the node below Classes.
    // A path that already names the node is not redirected twice. Software must be a whole
    // component, so SoftwareX does not count, and .wav has one copy that both views share. The
    // default view behaves like the 64-bit one.
    const struct
    {
        RegKey::WOW64ViewMode view;
        RegKey::StdKey root;
        const char* path;
        const char* from;   // null: the key is missing in that view
    } cases[] =
    {
        { own, RegKey::HKLM, "Software\\ASIO\\Own", "64" },
        { v64, RegKey::HKLM, "Software\\ASIO\\Own", "64" },
        { v32, RegKey::HKLM, "Software\\ASIO\\Own", nullptr },
        { v32, RegKey::HKLM, "software\\asio\\other", "32" },
        { own, RegKey::HKLM, "Software\\ASIO\\Other", nullptr },
        { v32, RegKey::HKLM, "Software\\Wow6432Node\\ASIO\\Other", "32" },
        { v32, RegKey::HKLM, "Software\\\\ASIO\\Other", nullptr },
        { v32, RegKey::HKLM, "SoftwareX\\ASIO\\Other", nullptr },
        { own, RegKey::HKCR, "CLSID\\{A}", "64" },
        { v32, RegKey::HKCR, "clsid\\{a}", "32" },
        { v32, RegKey::HKLM, "Software\\Classes\\CLSID\\{A}", "32" },
        { v64, RegKey::HKLM, "Software\\Classes\\CLSID\\{A}", "64" },
        { v32, RegKey::HKCR, ".wav", "shared" },
        { v32, RegKey::HKLM, "Software\\Classes\\.wav", "shared" },
    };

    for ( const char* file : { wineFile, exportFile } )
    {
        RegistryTree tree;
        // The loop variable is a pointer, so the length comes from strlen and not from the size of
        // the array.
        ASSERT_TRUE(ParseRegistryText(file, strlen(file), "test", tree));
        UseRegistry(std::move(tree));
        for ( const auto& c : cases )
        {
            const RegKey key(c.root, c.path, c.view);
            EXPECT_EQ(c.view, key.GetView());
            // The name must not reveal the redirection: Wow6432Node appears in it only where the
            // caller wrote it.
            EXPECT_EQ(c.root == RegKey::HKLM ? "HKLM\\" + wxString(c.path) : "HKCR\\" + wxString(c.path),
                      key.GetName());
            wxString from;
            // The cases that expect a missing key would log errors, whose wording other tests
            // check.
            wxLogNull quiet;
            EXPECT_EQ(c.from != nullptr, key.QueryValue("From", from)) << key.GetName() << file;
            if ( c.from )
            {
                EXPECT_EQ(wxString(c.from), from) << key.GetName() << file;
            }
        }

        // A key made from another keeps its view, whether the parent is open
        // or not, and lists the subkeys of that view.
        RegKey software(RegKey::HKLM, "Software", v32);
        // The parent is still closed at this point; the open parent follows below.
        RegKey asio(software, "ASIO");
        EXPECT_EQ(v32, asio.GetView());
        EXPECT_EQ(wxString("HKLM\\Software\\ASIO"), asio.GetName());
        wxString name;
        long index = 0;
        ASSERT_TRUE(asio.GetFirstKey(name, index)) << file;
        EXPECT_EQ(wxString("Other"), name);
        // Other is the only subkey in the 32-bit view. Finding Own as well would mean that the
        // 64-bit copy was listed.
        EXPECT_FALSE(asio.GetNextKey(name, index));
        ASSERT_TRUE(software.Open(RegKey::Read));
        const RegKey other(software, "ASIO\\Other");
        EXPECT_EQ(v32, other.GetView());
        EXPECT_TRUE(other.HasValue("From")) << file;
        // An empty path has no component to redirect, so the view has to take effect when the
        // child's CLSID is looked up below the open root.
        RegKey classes(RegKey::HKCR, "", v32);
        ASSERT_TRUE(classes.Open(RegKey::Read));
        EXPECT_TRUE(RegKey(classes, "CLSID\\{A}").Exists()) << file;
    }
    // These tests do not use the fixture, so they have to drop the registry themselves.
    ForgetRegistry();
}

// The registry comes from ASIOPROBE_REGISTRY, once; its file's error shows
// even when the first call to read it is a silent one.
TEST(SystemRegistry, ReadsTheNamedFileOnceAndReportsItsErrors)
{
    ScopedEnv file("ASIOPROBE_REGISTRY", ASIOPROBE_SOURCE_DIR "/tests/fixtures/registry/wine-system.reg");
    // Any registry already in use has to go first, or the variable would not be consulted by the
    // next lookup.
    ForgetRegistry();
    EXPECT_TRUE(RegKey(RegKey::HKCR, "CLSID\\{5A3D0001-0000-4000-8000-000000000001}\\InprocServer32").Exists());

    const std::string missing = ASIOPROBE_SOURCE_DIR "/tests/fixtures/registry/missing.reg";
    ScopedEnv other("ASIOPROBE_REGISTRY", missing.c_str());
    // Read once: the variable changing later does not matter.
    EXPECT_TRUE(RegKey(RegKey::HKLM, "Software\\ASIO").Exists());

    // From here on the registry is read again, this time from the file that does not exist.
    ForgetRegistry();
    LogCapture log;
    EXPECT_FALSE(RegKey(RegKey::HKLM, "Software\\ASIO").HasValue("CLSID"));
    // The second lookup also finds nothing but must not repeat the error: only one line is
    // expected for both calls.
    EXPECT_FALSE(RegKey(RegKey::HKLM, "Software\\ASIO").Exists());
    EXPECT_EQ(std::vector<std::string>{ "Error: Can't read registry file '" + missing + "': No such file or directory" },
              log.lines);
    // Otherwise the failed read would stay in effect for whatever test runs next.
    ForgetRegistry();
}

} // anonymous namespace
