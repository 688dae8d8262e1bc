// The registry file reader: both formats and their encodings, value data
// as Windows stores them, a file of no format refused whole and a bad line
// costing only itself, with one error line each.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <wx/log.h>

#include "logcapture.h"
#include "tempdir.h"
#include "platform/unix/regfile.h"

// Lets GoogleTest print a wxString readably when a comparison fails. It must stay in the global
// namespace, where wxString is: argument-dependent lookup would not find it in the anonymous
// namespace below.
static void PrintTo(const wxString& text, std::ostream* out)
{
    *out << '"' << text.utf8_string() << '"';
}

namespace
{

typedef std::vector<unsigned char> Bytes;

// Copies by the string's size, not up to a NUL, so a text built with a NUL inside keeps it.
Bytes MakeBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// As regedit writes its exports: a byte-order mark, then UTF-16LE.
Bytes MakeUtf16File(const std::u16string& text)
{
    Bytes bytes = { 0xFF, 0xFE };
    for ( char16_t c : text )
    {
        // Low byte first: U+20AC is written as AC 20.
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return bytes;
}

// Gives one 16-bit unit for each character, so the text must hold nothing beyond U+FFFF; a higher
// character would lose its upper bits in the cast.
std::u16string WidenUtf8(const std::string& utf8)
{
    const wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
    std::u16string out;
    for ( wxString::const_iterator it = text.begin(); it != text.end(); ++it )
        out += char16_t((*it).GetValue());
    return out;
}

// Text data as Windows stores it: UTF-16LE with its NUL.
Bytes MakeTextData(const std::u16string& text)
{
    // The text is written as a file would be, and the two bytes of the byte-order mark are then
    // cut off. "a" gives 61 00 00 00, and an empty text still gives the two bytes of its NUL.
    Bytes bytes = MakeUtf16File(text + u'\0');
    bytes.erase(bytes.begin(), bytes.begin() + 2);
    return bytes;
}

// A copy of a value, or nothing when the key or the value is missing, so a test can assert that it
// is there before it looks at the parts.
typedef std::optional<RegistryValue> Value;

// The value must be present: it is dereferenced without a check.
Bytes DataOf(const Value& value)
{
    return Bytes(value->GetData().begin(), value->GetData().end());
}

// Uses the form of the parser that gives no reason back. The name "test.reg" is what the expected
// error lines in the tests below repeat.
bool Parse(const Bytes& bytes, RegistryTree& tree)
{
    return ParseRegistryText(bytes.data(), bytes.size(), "test.reg", tree);
}

// A null key counts as a missing value, so the result of FindKey can be passed on unchecked.
Value ValueOf(const RegistryNode* key, const wxString& name)
{
    const RegistryValue* value = key ? key->FindValue(name) : nullptr;
    if ( value )
        return *value;
    return std::nullopt;
}

// Keeps the order the node gives and does not sort, so tests that compare the whole list also
// check the order of the subkeys.
std::vector<wxString> SubkeyNames(const RegistryNode& key)
{
    std::vector<wxString> names;
    for ( const std::u16string& name : key.GetSubkeyNamesInOrder() )
        names.push_back(MakeString(name.data(), name.size()));
    return names;
}

Value FindValue(const RegistryTree& tree, RegistryTree::Root root, const wxString& path, const wxString& name)
{
    return ValueOf(tree.FindKey(root, path), name);
}

// The source of the export variants in the next test, with CRLF line ends and in UTF-8. The two
// bytes of U+00E9 are its only text beyond ASCII, and the conversion to Windows-1252 there relies
// on that.
const char driversExport[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Caf\xC3\xA9 Driver]\r\n"
    "\"CLSID\"=\"{11111111-1111-1111-1111-111111111111}\"\r\n"
    "\r\n"
    "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-1111-1111-1111-111111111111}\\InprocServer32]\r\n"
    "@=\"C:\\\\Program Files\\\\Caf\xC3\xA9\\\\asio.dll\"\r\n";

// The same registry in each format and encoding we read.
TEST(RegistryFile, ReadsEachFormatAndEncoding)
{
    std::string regedit4 = driversExport;
    // Replaces just the first line, up to its CRLF, so the two export formats differ in nothing
    // but the header.
    regedit4.replace(0, regedit4.find("\r\n"), "REGEDIT4");
    std::string ansi = regedit4;
    // Turns each C3 A9 into the single byte E9. The loop ends because E9 alone never matches the
    // pair again. The result is no longer valid UTF-8, which is what makes the reader take it as
    // Windows-1252.
    for ( size_t at; (at = ansi.find("\xC3\xA9")) != std::string::npos; )
        ansi.replace(at, 2, "\xE9");

    // The Wine file spells the same registry its own way: keys without a root, which the ";; All
    // keys relative to" line supplies, class keys under Software\Classes, and U+00E9 as \xe9 or
    // \x00e9. Its #arch and #time lines and the extra ThreadingModel value must not disturb the
    // result or log anything.
    const struct
    {
        const char* name;
        Bytes bytes;
    } files[] =
    {
        { "5.00 in UTF-16LE", MakeUtf16File(WidenUtf8(driversExport)) },
        { "5.00 in UTF-8", MakeBytes(driversExport) },
        { "5.00 in UTF-8 with BOM", MakeBytes(std::string("\xEF\xBB\xBF") + driversExport) },
        { "REGEDIT4 in UTF-8", MakeBytes(regedit4) },
        { "REGEDIT4 in Windows-1252", MakeBytes(ansi) },
        { "Wine", MakeBytes(
            "WINE REGISTRY Version 2\n"
            ";; All keys relative to \\\\Machine\n"
            "\n"
            "#arch=win64\n"
            "\n"
            "[Software\\\\ASIO\\\\Caf\\xe9 Driver] 1700000000\n"
            "#time=1d9c0c4a3f1e2b0\n"
            "\"CLSID\"=\"{11111111-1111-1111-1111-111111111111}\"\n"
            "\n"
            "[Software\\\\Classes\\\\CLSID\\\\{11111111-1111-1111-1111-111111111111}\\\\InprocServer32] 1700000000\n"
            "#time=1d9c0c4a3f1e2b0\n"
            "@=\"C:\\\\Program Files\\\\Caf\\x00e9\\\\asio.dll\"\n"
            "\"ThreadingModel\"=\"Apartment\"\n") },
    };

    for ( const auto& file : files )
    {
        SCOPED_TRACE(file.name);
        LogCapture log;
        RegistryTree tree;
        ASSERT_TRUE(Parse(file.bytes, tree));
        EXPECT_TRUE(log.lines.empty());

        // Asks in another case, with U+00C9 for U+00E9 too, so matching must fold letters beyond
        // ASCII. The list of subkeys below shows that the name keeps the case it has in the file.
        const RegistryNode* driver = tree.FindKey(RegistryTree::LocalMachine, L"software\\asio\\CAF\u00C9 DRIVER");
        // Stops here when the key is missing. Once it is found its parent exists too, so the
        // dereference in the next check is sound.
        ASSERT_NE(nullptr, driver);
        EXPECT_EQ(std::vector<wxString>{ L"Caf\u00E9 Driver" },
                  SubkeyNames(*tree.FindKey(RegistryTree::LocalMachine, "software\\asio")));
        const Value clsid = ValueOf(driver, "clsid");
        ASSERT_TRUE(clsid);
        EXPECT_EQ(wxString("CLSID"), clsid->GetName());
        EXPECT_EQ(uint32_t(REG_SZ), clsid->GetType());
        EXPECT_EQ(MakeTextData(u"{11111111-1111-1111-1111-111111111111}"), DataOf(clsid));

        // Asked under ClassesRoot for all the files, though the Wine one wrote this key under
        // Software\Classes of the machine: both paths must lead to the same key.
        const Value server = FindValue(tree, RegistryTree::ClassesRoot,
            "CLSID\\{11111111-1111-1111-1111-111111111111}\\InprocServer32", "");
        ASSERT_TRUE(server);
        EXPECT_EQ(MakeTextData(u"C:\\Program Files\\Caf\u00E9\\asio.dll"), DataOf(server));
    }
}

// Lines are decoded one at a time, but the file as a whole is UTF-8 or not:
// a line that would be valid UTF-8 on its own is still in the ANSI code page
// when another line is not.
TEST(RegistryFile, TakesNarrowTextAsUtf8OnlyWhenTheWholeFileIs)
{
    // E9 followed by ']' is not valid UTF-8, while the C3 A9 of the value line is. In the first
    // round the key line therefore decides for both lines; in the second, E9 is replaced by C3 A9
    // and the whole text is UTF-8.
    const char* const start = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\K\\Caf\xE9]\r\n";
    const char* const value = "@=\"Caf\xC3\xA9\"\r\n";
    for ( const bool utf8 : { false, true } )
    {
        SCOPED_TRACE(utf8 ? "all UTF-8" : "one line is not UTF-8");
        std::string text = std::string(start) + value;
        if ( utf8 )
            text.replace(text.find('\xE9'), 1, "\xC3\xA9");
        RegistryTree tree;
        ASSERT_TRUE(Parse(MakeBytes(text), tree));
        const RegistryNode* key = tree.FindKey(RegistryTree::LocalMachine, L"K\\Caf\u00E9");
        ASSERT_NE(nullptr, key);
        // The same two bytes read as one character or as two: C3 A9 is U+00E9 in UTF-8, but U+00C3
        // U+00A9 in Windows-1252. The key's name is U+00E9 in both rounds, which is why one lookup
        // serves them.
        EXPECT_EQ(MakeTextData(utf8 ? u"Caf\u00E9" : u"Caf\u00C3\u00A9"), DataOf(ValueOf(key, "")));
    }
}

// Each value type, in each format's notation, stored as Windows stores it.
TEST(RegistryFile, StoresValueDataAsWindowsDoes)
{
    // Each header leaves the key K open, so the line of a case that follows it lands there without
    // naming a key.
    const char* const regedit5 = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n";
    const char* const regedit4 = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n";
    const char* const wine = "WINE REGISTRY Version 2\n[K] 1700000000\n";

    const struct
    {
        const char* header;
        const char* line;
        // The number in hex(...) is itself hexadecimal, so hex(100000) is type 0x100000. Such a
        // type without a name is kept with its bytes as they are.
        uint32_t type;
        // The bytes expected in the tree. dword:0001020a is the number 0x0001020A, stored low byte
        // first as 0A 02 01 00. In REGEDIT4, 25,41,25,e9,80,00 is not UTF-8, because E9 80 lacks a
        // third byte, so E9 and 80 become U+00E9 and U+20AC, each widened to two bytes. Binary
        // data are never widened: e9 stays one byte. Wine's hex(2) already holds UTF-16 and is
        // stored untouched.
        Bytes data;
    } cases[] =
    {
        { regedit5, "\"v\"=\"a\\\\b\\\"c\"", REG_SZ, MakeTextData(u"a\\b\"c") },
        { regedit5, "\"v\"=\"\"", REG_SZ, MakeTextData(u"") },
        { regedit5, "\"v\" = \"spaced\"", REG_SZ, MakeTextData(u"spaced") },
        { regedit5, "\"v\"=dword:0001020a", REG_DWORD, { 0x0A, 0x02, 0x01, 0x00 } },
        { regedit5, "\"v\"=dword:A", REG_DWORD, { 0x0A, 0x00, 0x00, 0x00 } },
        { regedit5, "\"v\"=hex:01,ff,0A", REG_BINARY, { 0x01, 0xFF, 0x0A } },
        { regedit5, "\"v\"=hex:", REG_BINARY, {} },
        { regedit5, "\"v\"=hex:01,\\\n  02,\\\n\t03", REG_BINARY, { 1, 2, 3 } },
        { regedit5, "\"v\"=hex(2):25,00,41,00,25,00,00,00", REG_EXPAND_SZ, MakeTextData(u"%A%") },
        { regedit5, "\"v\"=hex(7):61,00,00,00,62,00,00,00,00,00", REG_MULTI_SZ,
          { 0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0 } },
        { regedit5, "\"v\"=hex(b):01,02,03,04,05,06,07,08", REG_QWORD, { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { regedit5, "\"v\"=hex(100000):ab", 0x100000, { 0xAB } },
        // REGEDIT4 wrote these in the ANSI code page: UTF-8 when it is valid,
        // Windows-1252 when it is not.
        { regedit4, "\"v\"=hex(2):25,41,25,e9,80,00", REG_EXPAND_SZ, MakeTextData(u"%A%\u00E9\u20AC") },
        { regedit4, "\"v\"=hex(2):c3,a9,00", REG_EXPAND_SZ, MakeTextData(u"\u00E9") },
        { regedit4, "\"v\"=hex(7):61,00,62,00,00", REG_MULTI_SZ, MakeTextData(std::u16string(u"a\0b\0", 4)) },
        { regedit4, "\"v\"=hex(2):", REG_EXPAND_SZ, {} },
        { regedit4, "\"v\"=hex:e9", REG_BINARY, { 0xE9 } },
        { wine, "\"v\"=str(2):\"%SystemRoot%\\\\x.dll\"", REG_EXPAND_SZ, MakeTextData(u"%SystemRoot%\\x.dll") },
        { wine, "\"v\"=str(7):\"a\\0b\\0\"", REG_MULTI_SZ, MakeTextData(std::u16string(u"a\0b\0", 4)) },
        { wine, "\"v\"=dword:00000010", REG_DWORD, { 0x10, 0, 0, 0 } },
        { wine, "\"v\"=hex(2):25,00,00,00", REG_EXPAND_SZ, { 0x25, 0, 0, 0 } },
        { wine, "\"v\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\n"
                "  15,16", REG_BINARY,
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22 } },
        // The value asked for among others passed over: their escapes, hex
        // data that go on over lines (one of them empty), removals, the
        // value set again, and its name spelt with an escape.
        { regedit5, "\"w\"=\"\\\"v\\\"=\\\"no\\\"\"\n\"v\\\\\"=\"no\"\n\"v\"=\"yes\"", REG_SZ, MakeTextData(u"yes") },
        { regedit5, "\"w\"=hex:01,\\\n  02,\\\n  03\n\"v\"=dword:00000002", REG_DWORD, { 2, 0, 0, 0 } },
        { regedit5, "\"v\"=\"old\"\n\"w\"=hex(2):01,\\\n\n\"v\"=-\n@=\"x\"\n\"v\"=hex:0a", REG_BINARY, { 0x0A } },
        { regedit5, "\"v\"=\"first\"\n\"w\"=\"x\"\n\"v\"=\"second\"\n\"vv\"=\"third\"", REG_SZ, MakeTextData(u"second") },
        { regedit4, "\"w\"=hex(2):e9,\\\n  00\n\"v\"=hex(2):e9,00", REG_EXPAND_SZ, MakeTextData(u"\u00E9") },
        { wine, "\"w\"=str(2):\"\\\"v\\\"\\x41\"\n\"w\"=hex(2):41,00,\\\n  00,00\n\"v\"=\"first\"\n"
                "\"v\"=str(2):\"second\"", REG_EXPAND_SZ, MakeTextData(u"second") },
        { wine, "\"w\"=\"x\"\n\"\\x76\"=dword:00000003", REG_DWORD, { 3, 0, 0, 0 } },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.line);
        RegistryTree tree;
        // A case may span several lines, and the newline added here ends its last one. The fresh
        // tree keeps a "v" of an earlier case from answering for this one.
        ASSERT_TRUE(Parse(MakeBytes(std::string(c.header) + c.line + "\n"), tree));
        // Where a case sets "v" more than once, the last setting must win in type and data, also
        // after a removal in between.
        const Value value = FindValue(tree, RegistryTree::LocalMachine, "K", "v");
        ASSERT_TRUE(value);
        EXPECT_EQ(c.type, value->GetType());
        EXPECT_EQ(c.data, DataOf(value));
    }
}

// Text is read as the registry reads it, whatever the value's type: up to
// the first NUL, an odd last byte dropped. Data that are empty may have no
// bytes at all, as a value freshly read as empty has none.
TEST(RegistryFile, ReadsDataAsTextUpToTheFirstNul)
{
    const std::u16string longText(300, u'x');   // more than a read keeps at hand
    // In the odd case the lone 'B' has no second byte and is dropped, leaving "A". In the case
    // with a NUL inside, the 'B' after it is not part of the text although the data go on.
    const struct
    {
        const char* label;
        Bytes data;
        wxString text;
    } cases[] =
    {
        { "no bytes", {}, "" },
        { "no NUL", { 'A', 0, 'B', 0 }, "AB" },
        { "odd size", { 'A', 0, 'B' }, "A" },
        { "NUL inside", { 'A', 0, 0, 0, 'B', 0 }, "A" },
        { "long", MakeTextData(longText), wxString(longText.size(), 'x') },
    };

    for ( const auto& c : cases )
        EXPECT_EQ(c.text, ReadTextData(c.data)) << c.label;
}

TEST(RegistryFile, ReadsWineEscapes)
{
    // \x takes at most four hex digits, so \x263A5 is U+263A and then the character 5, and it ends
    // early at a character that is no hex digit, as in \xe9t. An octal escape takes at most three
    // digits: \7777 is 0777, or U+01FF, and then a 7. A lone surrogate is kept as the unit it is.
    const struct
    {
        const char* escaped;
        // A std::u16string and not a pointer, because the text with a NUL inside needs its length
        // given: 3 units for a, NUL, b.
        std::u16string text;
    } cases[] =
    {
        { "\\a\\b\\e\\f\\n\\r\\t\\v", u"\a\b\x1B\f\n\r\t\v" },
        { "\\\\\\\"", u"\\\"" },
        { "\\x41\\x263a\\x263A5", u"A\u263A\u263A" "5" },
        { "\\xe9t\\xE", u"\u00E9t\u000E" },
        { "\\101\\60\\7777", u"A0\u01FF" "7" },
        { "a\\0b", std::u16string(u"a\0b", 3) },
        { "raw UTF-8 \xC3\xA9", u"raw UTF-8 \u00E9" },
        { "\\xd800", std::u16string(1, char16_t(0xD800)) },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.escaped);
        RegistryTree tree;
        // The key line has no time stamp after its bracket here, which the reader must take as
        // well.
        ASSERT_TRUE(Parse(MakeBytes(std::string("WINE REGISTRY Version 2\n[K]\n\"v\"=\"") + c.escaped + "\"\n"), tree));
        const Value value = FindValue(tree, RegistryTree::LocalMachine, "K", "v");
        ASSERT_TRUE(value);
        EXPECT_EQ(MakeTextData(c.text), DataOf(value));
    }

    // Key names are escaped too, brackets included; "\\" parts them.
    RegistryTree tree;
    // After C++ unescaping the line is [A\\b\[1\]\x263a] 0. The doubled backslash parts A from the
    // next name, while \[ and \] are brackets inside it, so the key does not end at the first ']'.
    // The names are A and b[1] with U+263A.
    ASSERT_TRUE(Parse(MakeBytes("WINE REGISTRY Version 2\n[A\\\\b\\[1\\]\\x263a] 0\n@=\"x\"\n"), tree));
    EXPECT_NE(nullptr, tree.FindKey(RegistryTree::LocalMachine, L"a\\B[1]\u263A"));
    EXPECT_EQ(std::vector<wxString>{ L"b[1]\u263A" }, SubkeyNames(*tree.FindKey(RegistryTree::LocalMachine, "a")));
}

// A header with nothing after it, not even its line's end, is an empty
// registry; the reader must not look past the end for the next line.
TEST(RegistryFile, ReadsAFileThatEndsWithItsHeader)
{
    // Two of the texts have an empty line before the header: empty lines may come first, other
    // text may not.
    for ( const char* text : { "Windows Registry Editor Version 5.00", "\r\nREGEDIT4", "\nWINE REGISTRY Version 2" } )
    {
        SCOPED_TRACE(text);
        LogCapture log;
        RegistryTree tree;
        EXPECT_TRUE(Parse(MakeBytes(text), tree));
        // Parsed and empty is a success, unlike a refused file, which leaves the tree empty too
        // but returns false and logs an error.
        EXPECT_TRUE(tree.IsEmpty());
        EXPECT_TRUE(log.lines.empty());
    }
}

// Wine's user.reg says its keys belong to the user.
TEST(RegistryFile, ReadsWineUserKeysAsCurrentUser)
{
    RegistryTree tree;
    // The second line looks like a comment but decides the root for the keys that follow. The last
    // check makes sure that nothing of them lands under the machine as well.
    ASSERT_TRUE(Parse(MakeBytes("WINE REGISTRY Version 2\n"
                                ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
                                "[Software\\\\Wine] 0\n"), tree));
    EXPECT_NE(nullptr, tree.FindKey(RegistryTree::CurrentUser, "Software\\Wine"));
    EXPECT_EQ(nullptr, tree.FindKey(RegistryTree::LocalMachine, "Software"));
}

TEST(RegistryFile, MapsRootsAsWindowsDoes)
{
    RegistryTree tree;
    // Long and short root names are mixed, hkcr also in lower case. Keys under HKEY_USERS and
    // HKEY_CURRENT_CONFIG belong to no root the tree offers: the file still parses, and they must
    // not turn up under another root.
    ASSERT_TRUE(Parse(MakeBytes("Windows Registry Editor Version 5.00\n"
                                "[HKEY_CLASSES_ROOT\\CLSID\\{A}]\n"
                                "[HKLM\\Software\\Classes\\CLSID\\{B}]\n"
                                "[hkcr\\CLSID\\{C}]\n"
                                "[HKEY_CURRENT_USER\\Software\\User]\n"
                                "[HKCU\\Software\\Short]\n"
                                "[HKEY_USERS\\.DEFAULT\\Software\\Skipped]\n"
                                "\"v\"=\"x\"\n"
                                "[HKEY_CURRENT_CONFIG\\Skipped]\n"), tree));

    // HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes: one tree.
    for ( const char* id : { "{A}", "{B}", "{C}" } )
    {
        SCOPED_TRACE(id);
        // Each id was written through one spelling of the root and is looked up through both, so
        // this holds only if the two names lead to one set of keys.
        EXPECT_NE(nullptr, tree.FindKey(RegistryTree::ClassesRoot, wxString("CLSID\\") + id));
        EXPECT_NE(nullptr, tree.FindKey(RegistryTree::LocalMachine, wxString("SOFTWARE\\CLASSES\\CLSID\\") + id));
    }
    EXPECT_NE(nullptr, tree.FindKey(RegistryTree::CurrentUser, "Software\\User"));
    EXPECT_NE(nullptr, tree.FindKey(RegistryTree::CurrentUser, "Software\\Short"));
    EXPECT_EQ(nullptr, tree.FindKey(RegistryTree::LocalMachine, "Software\\User"));
    EXPECT_EQ(nullptr, tree.FindKey(RegistryTree::LocalMachine, ".DEFAULT"));
    EXPECT_EQ(nullptr, tree.FindKey(RegistryTree::CurrentUser, ".DEFAULT"));
}

TEST(RegistryFile, AppliesRemovals)
{
    RegistryTree tree;
    // The order of the lines matters. Gone is filled before it is removed, under a name in other
    // case and together with its child. Kept is opened a second time to drop two values, one of
    // them named in other case.
    ASSERT_TRUE(Parse(MakeBytes("Windows Registry Editor Version 5.00\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Gone\\Child]\n"
                                "\"v\"=\"x\"\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Kept]\n"
                                "\"Dropped\"=\"x\"\n"
                                "@=\"default\"\n"
                                "\"Kept\"=\"y\"\n"
                                "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\GONE]\n"
                                // Values of a removed key are not kept anywhere.
                                "\"Orphan\"=\"z\"\n"
                                "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Never\\There]\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Kept]\n"
                                "\"dropped\"=-\n"
                                "@=-\n"), tree));

    EXPECT_EQ(nullptr, tree.FindKey(RegistryTree::LocalMachine, "SOFTWARE\\ASIO\\Gone"));
    EXPECT_EQ(nullptr, tree.FindKey(RegistryTree::LocalMachine, "SOFTWARE\\ASIO\\Gone\\Child"));
    const RegistryNode* kept = tree.FindKey(RegistryTree::LocalMachine, "SOFTWARE\\ASIO\\Kept");
    ASSERT_NE(nullptr, kept);
    EXPECT_FALSE(ValueOf(kept, "Dropped"));
    EXPECT_FALSE(ValueOf(kept, ""));
    EXPECT_TRUE(ValueOf(kept, "Kept"));
    EXPECT_FALSE(ValueOf(kept, "Orphan"));
    // One subkey, Kept, must be left. A count of two would mean that Gone survived or that
    // removing Never\There had created Never on its way.
    EXPECT_EQ(1u, tree.FindKey(RegistryTree::LocalMachine, "SOFTWARE\\ASIO")->GetSubkeyCount());
}

// The default value asked for twice before any other name was: an empty
// name then has no units at all. ctest runs each test in a process of its
// own, so here these are the first lookups of the process.
TEST(RegistryFile, FindsTheDefaultValueBeforeAnyNamedLookup)
{
    RegistryTree tree;
    ASSERT_TRUE(Parse(MakeBytes("Windows Registry Editor Version 5.00\n"
                                "[HKEY_LOCAL_MACHINE\\K]\n"
                                "@=\"default\"\n"), tree));
    // Goes from the root node with a ready UTF-16 name instead of through FindKey with a wxString
    // path, which would be a named lookup ahead of the two this test is about.
    const RegistryNode* key = tree.GetRootNode(RegistryTree::LocalMachine).FindSubkey(std::u16string(u"K"));
    for ( int i = 0; i < 2; ++i )
    {
        const Value value = ValueOf(key, "");
        ASSERT_TRUE(value);
        EXPECT_EQ(wxString("default"), ReadTextData(value->GetData()));
    }
}

// Windows orders subkeys by their upper-cased names, code unit by code
// unit; a name met again in other case is the same key, first case kept.
TEST(RegistryFile, MatchesNamesWithoutCaseAndOrdersThemAsWindows)
{
    RegistryTree tree;
    // Alpha and ALPHA are one key, so the second "NAME" overwrites the data of the first "Name".
    // The accented pair is the same case beyond ASCII: U+00C9 must fold with U+00E9.
    ASSERT_TRUE(Parse(MakeBytes("Windows Registry Editor Version 5.00\n"
                                "[HKLM\\K\\beta]\n"
                                "[HKLM\\K\\_under]\n"
                                "[HKLM\\K\\Alpha]\n"
                                "\"Name\"=\"first\"\n"
                                "[HKLM\\K\\ALPHA]\n"
                                "\"NAME\"=\"second\"\n"
                                "[HKLM\\K\\alpha2]\n"
                                "[HKLM\\K\\\xC3\xA9t\xC3\xA9]\n"
                                "[HKLM\\K\\\xC3\x89T\xC3\x89]\n"
                                "[HKLM\\K\\Zed]\n"), tree));

    const RegistryNode* parent = tree.FindKey(RegistryTree::LocalMachine, "k");
    ASSERT_NE(nullptr, parent);
    // Upper-casing puts "_under" after "Zed", as '_' is 0x5F and 'Z' is 0x5A. Comparing
    // lower-cased names would put it first, since 'a' is 0x61. The accented name comes last
    // because its first unit is 0xC9.
    const std::vector<wxString> expected = { "Alpha", "alpha2", "beta", "Zed", "_under", L"\u00E9t\u00E9" };
    EXPECT_EQ(expected, SubkeyNames(*parent));

    const Value value = FindValue(tree, RegistryTree::LocalMachine, "K\\aLpHa", "name");
    ASSERT_TRUE(value);
    // Setting a value again replaces its data but leaves the spelling of its name as first met.
    EXPECT_EQ(wxString("Name"), value->GetName());
    EXPECT_EQ(MakeTextData(u"second"), DataOf(value));
}

// Every key below `key`, as paths from it, in Windows' order.
void ListKeys(const RegistryNode& key, const wxString& path, std::vector<wxString>& out)
{
    for ( const wxString& name : SubkeyNames(key) )
    {
        const wxString subpath = path.empty() ? name : path + "\\" + name;
        out.push_back(subpath);
        // A key is listed before those below it. The lookup cannot fail, as the name was just
        // given by this same node.
        ListKeys(*key.FindSubkey(name), subpath, out);
    }
}

// Key lines mostly repeat the path of the line before; each reads as
// written wherever it parts from it: at a name's end, inside a name, at an
// escape, in a name's case, or after a line that failed.
TEST(RegistryFile, KeyLinesThatShareTheirStartReadAsWritten)
{
    const struct
    {
        const char* name;
        std::string text;
        // How many lines of the text must fail, each with one log line. In the Wine text they are
        // the unknown escape \q and the empty name before I; in the export it is the empty name
        // before D.
        size_t errors;
        // Keys below the machine's root only, so G, written under the user, is missing here on
        // purpose. A failed line must add nothing, not even the names before its fault. An
        // export's key ends at the last ']' of the line, hence "B]x". C, removed with all below
        // it, is there again because C\F creates it anew.
        std::vector<wxString> keys;
    } cases[] =
    {
        { "wine",
          "WINE REGISTRY Version 2\n"
          "[A\\\\B\\\\C] 0\n"
          "[A\\\\B\\\\C\\\\D] 0\n"
          "[A\\\\B\\x43\\\\E] 0\n"
          "[A\\\\B] 0\n"
          "[A\\\\Bx] 0\n"
          "[A\\\\b\\\\c\\\\F] 0\n"
          "[A\\\\B\\\\C\\\\G\\q] 0\n"
          "[A\\\\B\\\\C\\\\H] 0\n"
          "[A\\\\B\\\\C\\\\H\\\\\\\\I] 0\n"
          "[A\\\\B\\\\C\\\\H\\\\J] 0\n",
          2,
          { "A", "A\\B", "A\\B\\C", "A\\B\\C\\D", "A\\B\\C\\F", "A\\B\\C\\H", "A\\B\\C\\H\\J",
            "A\\BC", "A\\BC\\E", "A\\Bx" } },
        { "export",
          "Windows Registry Editor Version 5.00\n"
          "[HKEY_LOCAL_MACHINE\\A\\B]\n"
          "[HKEY_LOCAL_MACHINE\\A\\B\\C]\n"
          "[HKEY_LOCAL_MACHINE\\A\\B]x]\n"
          "[HKEY_LOCAL_MACHINE\\A\\B\\\\D]\n"
          "[HKEY_LOCAL_MACHINE\\A\\B\\E]\n"
          "[-HKEY_LOCAL_MACHINE\\A\\B\\C]\n"
          "[HKEY_LOCAL_MACHINE\\A\\B\\C\\F]\n"
          "[HKEY_CURRENT_USER\\A\\B\\G]\n"
          "[HKEY_LOCAL_MACHINE\\A\\B\\H]\n",
          1,
          { "A", "A\\B", "A\\B\\C", "A\\B\\C\\F", "A\\B\\E", "A\\B\\H", "A\\B]x" } },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RegistryTree tree;
        ASSERT_TRUE(Parse(MakeBytes(c.text), tree));
        EXPECT_EQ(c.errors, log.lines.size());
        std::vector<wxString> keys;
        ListKeys(tree.GetRootNode(RegistryTree::LocalMachine), "", keys);
        EXPECT_EQ(c.keys, keys);
    }
}

// The limits Windows puts on names and depth: at the limit is fine, one
// past costs that line only, with one error line.
TEST(RegistryFile, EnforcesWindowsLimits)
{
    const std::string header = "Windows Registry Editor Version 5.00\n";
    // The root itself does not count: 512 names below it are allowed and a further one is not.
    // Under HKEY_CLASSES_ROOT, which stands for SOFTWARE\Classes, 510 names reach the same depth,
    // as 2 + 510 = 512.
    std::string deepest = "[HKEY_LOCAL_MACHINE";
    for ( int i = 0; i < 512; ++i )
        deepest += "\\k";
    // HKEY_CLASSES_ROOT is two keys down already.
    std::string deepestClass = "[HKEY_CLASSES_ROOT";
    for ( int i = 0; i < 510; ++i )
        deepestClass += "\\k";

    const struct
    {
        // May hold two lines. For the value names the first one opens a key; for the repeated path
        // it is a good key line at the limit, so that the next one fails although it adds only one
        // name to it.
        std::string line;
        const char* error;  // null: accepted
    } cases[] =
    {
        { "[HKLM\\" + std::string(255, 'k') + "]", nullptr },
        { "[HKLM\\" + std::string(256, 'k') + "]", "key name too long" },
        { deepest + "]", nullptr },
        { deepest + "\\k]", "key nested too deep" },
        // The names it shares with the line before count too.
        { deepest + "]\n" + deepest + "\\k]", "key nested too deep" },
        { deepestClass + "]", nullptr },
        { deepestClass + "\\k]", "key nested too deep" },
        { "[HKLM\\K]\n\"" + std::string(16383, 'v') + "\"=\"x\"", nullptr },
        { "[HKLM\\K]\n\"" + std::string(16384, 'v') + "\"=\"x\"", "value name too long" },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.line.substr(0, 40));
        LogCapture log;
        RegistryTree tree;
        EXPECT_TRUE(Parse(MakeBytes(header + c.line + "\n[HKLM\\After]\n\"a\"=\"b\"\n"), tree));
        // Checked for good and bad cases alike: the key after the line must be read either way.
        EXPECT_TRUE(FindValue(tree, RegistryTree::LocalMachine, "After", "a"));
        if ( !c.error )
        {
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        const int line = c.line.find('\n') == std::string::npos ? 2 : 3;
        EXPECT_EQ(std::vector<std::string>{ "Error: Can't read registry file 'test.reg', line "
                                            + std::to_string(line) + ": " + c.error },
                  log.lines);
    }
}

// A value takes what the file holds, however large: a 2 MB binary over
// many lines, a 5 MB string.
TEST(RegistryFile, ReadsValuesOfAnySize)
{
    std::string text = "Windows Registry Editor Version 5.00\n[HKLM\\K]\n\"bin\"=hex:";
    const size_t binarySize = size_t(2) << 20;
    // Every 25th byte is followed by a backslash and a new line with two spaces, as exports break
    // long data. The last index, 2097151, leaves 1 when divided by 25, so the data end in a plain
    // comma with nothing after it, which the reader must accept without adding a byte.
    for ( size_t i = 0; i < binarySize; ++i )
        text += (i % 25 == 24) ? "ab,\\\n  " : "ab,";
    text += "\n\"sz\"=\"" + std::string(size_t(5) << 20, 's') + "\"\n";

    LogCapture log;
    RegistryTree tree;
    ASSERT_TRUE(Parse(MakeBytes(text), tree));
    EXPECT_TRUE(log.lines.empty());
    const Value binary = FindValue(tree, RegistryTree::LocalMachine, "K", "bin");
    ASSERT_TRUE(binary);
    EXPECT_EQ(Bytes(binarySize, 0xAB), DataOf(binary));
    const Value sz = FindValue(tree, RegistryTree::LocalMachine, "K", "sz");
    ASSERT_TRUE(sz);
    // Counts characters, not bytes: the 5242880 letters take two bytes each once stored, plus the
    // NUL.
    EXPECT_EQ(size_t(5) << 20, ReadTextData(sz->GetData()).length());
}

// What no reader can take is refused whole, with one error line, and the
// tree is left empty.
TEST(RegistryFile, RefusesAFileOfNoFormatWhole)
{
    Bytes garbage;
    // A fixed pattern, so that each run sees the same bytes: 7, 138, 13 and so on. As 131 is odd,
    // each of the 256 byte values comes up, NUL included.
    for ( int i = 0; i < 4096; ++i )
        garbage.push_back(static_cast<unsigned char>(i * 131 + 7));

    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] =
    {
        { "empty", {} },
        { "blank", MakeBytes("\r\n  \n") },
        { "truncated header", MakeBytes("Windows Registry Ed") },
        { "binary garbage", garbage },
        { "header not first", MakeBytes("[HKEY_LOCAL_MACHINE\\K]\nREGEDIT4\n") },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        RegistryTree tree;
        // Fills the tree first. Only then does finding it empty below show that a refusal clears
        // what was there before.
        ASSERT_TRUE(Parse(MakeBytes(driversExport), tree));

        // Starts after the good parse, so the one line expected below can come only from the
        // refused file.
        LogCapture log;
        wxString reason;
        EXPECT_FALSE(ParseRegistryText(c.bytes.data(), c.bytes.size(), "test.reg", tree, reason));
        // The log and the reason given to the caller carry the same text; the "Error: " in front
        // is in the log line only.
        const std::string error = "Can't read registry file 'test.reg': not a registry file";
        EXPECT_EQ(std::vector<std::string>{ "Error: " + error }, log.lines);
        EXPECT_EQ(error, reason.utf8_string());
        EXPECT_TRUE(tree.IsEmpty());
    }
}

// A line that breaks a rule costs only itself: one error line says where
// and what, the value before it stays and the key after it is read.
TEST(RegistryFile, ABadLineCostsOnlyItself)
{
    const std::string v5 = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Good]\n\"v\"=\"x\"\n";
    const std::string wine = "WINE REGISTRY Version 2\n[Good] 0\n\"v\"=\"x\"\n";
    // Its first newline ends the line under test, which has none of its own. The key and value
    // after it show that the reader found its way back.
    const std::string v5After = "\n[HKEY_LOCAL_MACHINE\\After]\n\"a\"=\"b\"\n";
    const std::string wineAfter = "\n[After] 0\n\"a\"=\"b\"\n";

    const struct
    {
        const char* name;
        bool wine;
        std::string text;   // from line 4 on
        int line;
        const char* error;
    } cases[] =
    {
        { "unterminated string", false, "\"w\"=\"abc", 4, "unterminated string" },
        { "unterminated name", false, "\"w\\\"=x", 4, "unterminated string" },
        { "export escape", false, "\"w\"=\"C:\\dir\"", 4, "bad escape sequence" },
        { "wine escape", true, "\"w\"=\"\\q\"", 4, "bad escape sequence" },
        { "wine hex escape", true, "\"w\"=\"\\xg\"", 4, "bad escape sequence" },
        { "hex digit", false, "\"w\"=hex:0g", 4, "bad hex data" },
        { "hex separator", false, "\"w\"=hex:01 02", 4, "bad hex data" },
        { "hex comma", false, "\"w\"=hex:01,,02", 4, "bad hex data" },
        { "continued hex on the next line", false, "\"w\"=hex:01,\\\n  02,zz", 5, "bad hex data" },
        // The lines a bad one goes on to go with it, silently.
        { "bad hex that goes on", false, "\"w\"=hex:0z,\\\n  02,\\\n  03", 4, "bad hex data" },
        { "unknown type", false, "\"w\"=qword:01", 4, "unknown value type" },
        { "hex type", false, "\"w\"=hex(zz):00", 4, "unknown value type" },
        { "str in an export", false, "\"w\"=str(2):\"x\"", 4, "unknown value type" },
        { "wine str type", true, "\"w\"=str(2)\"x\"", 4, "unknown value type" },
        { "dword too long", false, "\"w\"=dword:123456789", 4, "bad dword value" },
        { "dword empty", false, "\"w\"=dword:", 4, "bad dword value" },
        { "no equals", false, "\"w\" \"x\"", 4, "expected '='" },
        { "text after value", false, "\"w\"=\"x\" y", 4, "unexpected text after value" },
        { "unexpected text", false, "w=x", 4, "unexpected text" },
        { "no bracket", false, "[HKEY_LOCAL_MACHINE\\Other", 4, "expected ']'" },
        { "wine no bracket", true, "[Other", 4, "expected ']'" },
        { "unknown root", false, "[HKEY_ELSEWHERE\\Other]", 4, "unknown root key" },
        { "empty key name", false, "[HKEY_LOCAL_MACHINE\\a\\\\b]", 4, "empty key name" },
        { "wine empty key name", true, "[a\\\\\\\\b] 0", 4, "empty key name" },
        // A fault of the path's text is told before a name past a limit.
        { "wine escape after an empty key name", true, "[a\\\\\\\\b\\q] 0", 4, "bad escape sequence" },
        { "root removal", false, "[-HKEY_LOCAL_MACHINE]", 4, "cannot remove a root key" },
        { "NUL byte", false, std::string("\"w\"=\"a\0b\"", 9), 4, "NUL character" },
        { "long comment is no fault", false, ";" + std::string(size_t(4) << 20, 'x'), 0, nullptr },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RegistryTree tree;
        const std::string text = c.wine ? wine + c.text + wineAfter : v5 + c.text + v5After;
        ASSERT_TRUE(Parse(MakeBytes(text), tree));
        // Stays empty for a case without an error, so the comparison below then demands a silent
        // log.
        std::vector<std::string> expected;
        if ( c.error )
            expected.push_back("Error: Can't read registry file 'test.reg', line " + std::to_string(c.line)
                               + ": " + c.error);
        EXPECT_EQ(expected, log.lines);
        EXPECT_TRUE(FindValue(tree, RegistryTree::LocalMachine, "Good", "v"));
        // A value with a fault is dropped whole. What was read of it, such as the 01 before a bad
        // second byte, must not be stored.
        EXPECT_FALSE(FindValue(tree, RegistryTree::LocalMachine, "Good", "w"));
        EXPECT_TRUE(FindValue(tree, RegistryTree::LocalMachine, "After", "a"));
        // The full list, not just a lookup, to catch a key that a failed line left behind: for
        // a\\b with its empty name, "a" must not have been created.
        EXPECT_EQ((std::vector<wxString>{ "After", "Good" }),
                  SubkeyNames(tree.GetRootNode(RegistryTree::LocalMachine)));
    }
}

// Faults that only the file's end shows, and a key line that fails: its
// values go nowhere, not to the key before it.
TEST(RegistryFile, ABadLineAtTheEndOrUnderABadKey)
{
    const std::string v5 = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Good]\n\"v\"=\"x\"\n";
    Bytes oddUtf16 = MakeUtf16File(WidenUtf8(v5 + "\"w\"=\"y\""));
    oddUtf16.push_back('z');

    const struct
    {
        const char* name;
        // Bytes instead of a text, because one case is UTF-16 with an odd size.
        Bytes bytes;
        std::string error;
    } cases[] =
    {
        { "hex cut short", MakeBytes(v5 + "\"w\"=hex:01,\\"), "line 4: unexpected end of file" },
        { "odd UTF-16", oddUtf16, "line 4: incomplete UTF-16 character" },
        { "value before any key", MakeBytes("REGEDIT4\n\"w\"=\"x\"\n[HKEY_LOCAL_MACHINE\\Good]\n\"v\"=\"x\""),
          "line 2: value outside a key" },
        { "values under a bad key line", MakeBytes(v5 + "[HKEY_LOCAL_MACHINE\\Good\\]\n\"w\"=\"y\"\n"),
          "line 4: empty key name" },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RegistryTree tree;
        ASSERT_TRUE(Parse(c.bytes, tree));
        // One line and no more: in the last case the "w" under the failed key line is passed over
        // silently and brings no "value outside a key" of its own.
        EXPECT_EQ(std::vector<std::string>{ "Error: Can't read registry file 'test.reg', " + c.error }, log.lines);
        EXPECT_TRUE(FindValue(tree, RegistryTree::LocalMachine, "Good", "v"));
        EXPECT_FALSE(FindValue(tree, RegistryTree::LocalMachine, "Good", "w"));
    }
}

class RegistryFileOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running. With an empty path, the files
        // would otherwise be made directly under "/".
        ASSERT_FALSE(temp.Path().empty());
        dir = temp.Path();
    }

    // Uses EXPECT and not ASSERT because the ASSERT macros need a function that returns void. The
    // path is returned even when the file could not be made, and the failure is already recorded
    // by then.
    std::string AddFile(const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        if ( f )
        {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return path;
    }

    TempDir temp{ "regfile-test" };
    std::string dir;
};

TEST_F(RegistryFileOnDisk, NamesTheFileAndTheSystemsReason)
{
    const std::string large = AddFile("large.reg", MakeBytes(driversExport));
    // Sparse: the size alone must turn it down, before anything is read.
    ASSERT_EQ(0, truncate(large.c_str(), (off_t(256) << 20) + 1));

    const struct
    {
        std::string path;
        const char* reason;
    } cases[] =
    {
        { dir + "/missing.reg", "No such file or directory" },
        { dir, "Is a directory" },
        { large, "file too large" },
    };

    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.path);
        RegistryTree tree;
        ASSERT_TRUE(Parse(MakeBytes(driversExport), tree));
        // Created after the tree was filled, so the log holds only what the failed load writes.
        // The filled tree lets the last check show that this failure empties it too.
        LogCapture log;
        wxString reason;
        EXPECT_FALSE(LoadRegistryFile(c.path, tree, reason));
        const std::string error = "Can't read registry file '" + c.path + "': " + c.reason;
        EXPECT_EQ(std::vector<std::string>{ "Error: " + error }, log.lines);
        EXPECT_EQ(error, reason.utf8_string());
        EXPECT_TRUE(tree.IsEmpty());
    }

    // A bad line is told with the file's name as given, and costs only itself.
    const std::string bad = AddFile("bad.reg", MakeBytes("REGEDIT4\n[HKLM\\a"));
    LogCapture log;
    RegistryTree tree;
    wxString reason;
    EXPECT_TRUE(LoadRegistryFile(bad, tree, reason));
    EXPECT_TRUE(reason.empty());
    EXPECT_EQ(std::vector<std::string>{ "Error: Can't read registry file '" + bad + "', line 2: expected ']'" },
              log.lines);
}

TEST_F(RegistryFileOnDisk, ReadsAWinePrefixRegistry)
{
    LogCapture log;
    RegistryTree tree;
    wxString reason;
    // The macro must be a string literal, since the compiler joins it with the path that follows.
    // Asserted because the lookups below make sense only on a loaded tree.
    ASSERT_TRUE(LoadRegistryFile(ASIOPROBE_SOURCE_DIR "/tests/fixtures/registry/wine-system.reg", tree, reason));
    EXPECT_TRUE(log.lines.empty());

    const RegistryNode* asio = tree.FindKey(RegistryTree::LocalMachine, "Software\\ASIO");
    ASSERT_NE(nullptr, asio);
    EXPECT_EQ(2u, asio->GetSubkeyCount());
    const Value clsid = FindValue(tree, RegistryTree::LocalMachine,
                                           "Software\\ASIO\\Sample Driver", "CLSID");
    ASSERT_TRUE(clsid);
    // Follows the link from a driver to its file: the text of its CLSID value becomes part of the
    // path below ClassesRoot, and the default value there names the DLL. ReadTextData drops the
    // closing NUL, which would otherwise end up inside the path.
    const Value server = FindValue(tree, RegistryTree::ClassesRoot,
                                            "CLSID\\" + ReadTextData(clsid->GetData()) + "\\InprocServer32", "");
    ASSERT_TRUE(server);
    EXPECT_EQ(wxString("C:\\windows\\system32\\sampledrv.dll"), ReadTextData(server->GetData()));
    const Value path = FindValue(tree, RegistryTree::LocalMachine,
                                          "System\\CurrentControlSet\\Control\\Session Manager\\Environment", "Path");
    ASSERT_TRUE(path);
    // Only the type is compared, which shows that the notation Wine uses for an expandable string
    // keeps its type on the way in.
    EXPECT_EQ(uint32_t(REG_EXPAND_SZ), path->GetType());
}

// As a shell hands it over, ASIOPROBE_REGISTRY=<(cat export.reg): a pipe,
// read to its end with no size known up front, here well past what a pipe
// holds and what the reader takes at first.
TEST(RegistryFile, ReadsAPipeToItsEnd)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n";
    for ( int i = 0; i < 4000; ++i )
        text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Driver " + std::to_string(i)
                + "]\r\n\"CLSID\"=\"{" + std::to_string(i) + "}\"\r\n";
    const Bytes bytes = MakeUtf16File(WidenUtf8(text));
    // Makes sure the test still tests something if the text above is shortened: the data must
    // exceed 256 KB, or 262144 bytes.
    ASSERT_GT(bytes.size(), size_t(1) << 18);

    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    // Needs a thread of its own. A write to a full pipe blocks until somebody reads, so writing
    // all of it before the load would never return.
    std::thread writer([&] {
        for ( size_t done = 0; done < bytes.size(); )
        {
            // A write to a pipe may take only part of the bytes, so the loop goes on from what was
            // taken and gives up on an error.
            const ssize_t wrote = write(ends[1], bytes.data() + done, bytes.size() - done);
            if ( wrote <= 0 )
                break;
            done += size_t(wrote);
        }
        // The reader sees the end of the data only when the write end is closed; with it open, the
        // load would wait for more and not return.
        close(ends[1]);
    });

    LogCapture log;
    RegistryTree tree;
    wxString reason;
    // The path opens the read end by its descriptor's number, which has to stay open until the
    // load is done. The result is kept and asserted only after the join, because leaving the test
    // with a thread not yet joined would end the process in the destructor of std::thread.
    const bool loaded = LoadRegistryFile("/dev/fd/" + std::to_string(ends[0]), tree, reason);
    writer.join();
    close(ends[0]);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(log.lines.empty());
    // The count shows that nothing was lost in between, and the last driver, checked next, that
    // the tail of the data arrived whole.
    EXPECT_EQ(4000u, tree.FindKey(RegistryTree::LocalMachine, "SOFTWARE\\ASIO")->GetSubkeyCount());
    const Value last = FindValue(tree, RegistryTree::LocalMachine,
                                          "SOFTWARE\\ASIO\\Driver 3999", "CLSID");
    ASSERT_TRUE(last);
    EXPECT_EQ(wxString("{3999}"), ReadTextData(last->GetData()));
}

} // anonymous namespace
