// The reader for the two file formats that hold a registry: the registry
// editor's exports ("Windows Registry Editor Version 5.00", "REGEDIT4") and
// Wine's own files ("WINE REGISTRY Version 2"). A file is read whole and
// every line is checked before the tree replaces the caller's: as bytes when
// it is ASCII (as Wine writes its files, and as most of regedit's UTF-16
// exports are, which are narrowed first), in UTF-16 as it is when it is
// UTF-16 beyond ASCII, otherwise decoded to UTF-16 first. Key lines
// make the tree's keys; value lines are read again, from the text the tree
// keeps, when a value of their key is asked for.
#include "platform/unix/regtree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/strconv.h>

namespace
{

const size_t maxFileSize = size_t(256) << 20;
// Enough for 1 MB of data written in hex, the most a value holds in the
// standard hive format.
const size_t maxLineLength = size_t(4) << 20;
const size_t maxKeyNameLength = 255;
const size_t maxValueNameLength = 16383;
const size_t maxKeyDepth = 512;

typedef RegistryText Text;

// Hand-written, not wxCSConv: iconv refuses the five bytes that code page
// 1252 leaves undefined, which Windows maps to the control characters of
// the same number.
void DecodeWindows1252(const unsigned char* data, size_t size, char16_t* out)
{
    static const char16_t upperControls[32] =
    {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178
    };
    for ( size_t i = 0; i < size; ++i )
    {
        const unsigned char c = data[i];
        out[i] = c >= 0x80 && c < 0xA0 ? upperControls[c - 0x80] : char16_t(c);
    }
}

// Text that is not UTF-16 is taken as UTF-8 when it is valid UTF-8, as the
// ANSI code page otherwise. Never more units than bytes.
size_t DecodeNarrowText(const unsigned char* data, size_t size, char16_t* out)
{
    const char* text = reinterpret_cast<const char*>(data);
    wxMBConvStrictUTF8 utf8;
    const size_t wide = utf8.ToWChar(nullptr, 0, text, size);
    if ( wide != wxCONV_FAILED )
    {
        std::vector<wchar_t> chars(wide + 1);
        utf8.ToWChar(chars.data(), wide, text, size);
        wxMBConvUTF16 utf16;
        const size_t bytes = utf16.FromWChar(nullptr, 0, chars.data(), wide);
        if ( bytes != wxCONV_FAILED )
        {
            utf16.FromWChar(reinterpret_cast<char*>(out), bytes, chars.data(), wide);
            return bytes / 2;
        }
    }
    DecodeWindows1252(data, size, out);
    return size;
}

// One comparison for all but the few units up to a space.
bool IsBlank(char16_t c)
{
    const uint64_t blanks = uint64_t(1) << ' ' | uint64_t(1) << '\t';
    return c <= ' ' && (blanks >> c & 1);
}

// GetHexDigit from a table, as hex data fill much of a Wine registry: one
// load and no branch a digit.
struct HexDigits
{
    signed char value[256] = {};

    constexpr HexDigits()
    {
        for ( int c = 0; c < 256; ++c )
            value[c] = static_cast<signed char>(GetHexDigit(char32_t(c)));
    }
};
// Made as the program is compiled, not as it starts.
constexpr HexDigits hexDigits;

template <typename Unit>
int HexDigit(Unit c)
{
    const auto u = static_cast<std::make_unsigned_t<Unit>>(c);
    // Past the table, the entry of a unit that is no digit either.
    return hexDigits.value[sizeof(Unit) == 1 || u < 256 ? u : 0];
}

template <typename Unit>
bool StartsWith(const Unit* p, const Unit* end, const char* prefix)
{
    for ( ; *prefix; ++prefix, ++p )
    {
        if ( p == end || *p != Unit(*prefix) )
            return false;
    }
    return true;
}

// The first `c` at or after p, or end; bytes are searched with memchr.
template <typename Unit>
const Unit* FindUnit(const Unit* p, const Unit* end, char c)
{
    if constexpr ( sizeof(Unit) == 1 )
    {
        const Unit* found = static_cast<const Unit*>(std::memchr(p, c, end - p));
        return found ? found : end;
    }
    else
    {
        // memchr over the bytes too, which std::find is several times slower
        // than: a hit is the unit where it starts one (the text is in the
        // host's order, little-endian) and the other byte is zero.
        const char* const first = reinterpret_cast<const char*>(p);
        const char* const last = reinterpret_cast<const char*>(end);
        for ( const char* b = first;
              (b = static_cast<const char*>(std::memchr(b, c, last - b))); ++b )
        {
            if ( (b - first) % 2 == 0 && b[1] == 0 )
                return p + (b - first) / 2;
        }
        return end;
    }
}

// The first NUL at or after p, or end. In UTF-16, where memchr would stop
// at every other byte, a loop the compiler vectorizes tells whether there is
// one at all; there seldom is.
template <typename Unit>
const Unit* FindNul(const Unit* p, const Unit* end)
{
    if constexpr ( sizeof(Unit) == 1 )
    {
        return FindUnit(p, end, '\0');
    }
    else
    {
        unsigned char any = 0;
        for ( const Unit* q = p; q != end; ++q )
            any |= *q == 0;
        return any ? std::find(p, end, Unit(0)) : end;
    }
}

enum FileFormat { Regedit4, Regedit5, WineRegistry };

// Hives we have no use for are read, but not kept.
const int skippedRoot = -1;
const int unknownRoot = -2;

template <typename Unit>
int FindExportRoot(const Unit* name, size_t length)
{
    static const struct
    {
        const char* name;
        int root;
    } roots[] =
    {
        { "HKEY_LOCAL_MACHINE",  RegistryTree::LocalMachine },
        { "HKLM",                RegistryTree::LocalMachine },
        { "HKEY_CLASSES_ROOT",   RegistryTree::ClassesRoot },
        { "HKCR",                RegistryTree::ClassesRoot },
        { "HKEY_CURRENT_USER",   RegistryTree::CurrentUser },
        { "HKCU",                RegistryTree::CurrentUser },
        { "HKEY_USERS",          skippedRoot },
        { "HKU",                 skippedRoot },
        { "HKEY_CURRENT_CONFIG", skippedRoot },
        { "HKCC",                skippedRoot },
    };

    for ( size_t i = 0; i < WXSIZEOF(roots); ++i )
    {
        const char* p = roots[i].name;
        size_t k = 0;
        while ( k < length && p[k]
                && UpperCaseUnit(static_cast<std::make_unsigned_t<Unit>>(name[k])) == char16_t(p[k]) )
            ++k;
        if ( k == length && !p[k] )
            return roots[i].root;
    }
    return unknownRoot;
}

// Wine's escapes: the letters C has, "\[", "\]", \x and up to four hex
// digits, and up to three octal digits.
template <typename Unit>
bool ReadWineEscape(const Unit*& p, const Unit* end, char16_t& out)
{
    static const struct
    {
        char escape;
        char16_t value;
    } simple[] =
    {
        { 'a', 0x07 }, { 'b', 0x08 }, { 'e', 0x1B }, { 'f', 0x0C }, { 'n', 0x0A },
        { 'r', 0x0D }, { 't', 0x09 }, { 'v', 0x0B }, { '\\', '\\' }, { '"', '"' },
        // Wine escapes the brackets in key names.
        { '[', '[' }, { ']', ']' },
    };

    const Unit c = *p;
    for ( size_t i = 0; i < WXSIZEOF(simple); ++i )
    {
        if ( c == Unit(simple[i].escape) )
        {
            out = simple[i].value;
            ++p;
            return true;
        }
    }

    unsigned value = 0;
    int digits = 0;
    if ( c == 'x' )
    {
        ++p;
        for ( ; digits < 4 && p != end && HexDigit(*p) >= 0; ++digits, ++p )
            value = value << 4 | unsigned(HexDigit(*p));
    }
    else
    {
        for ( ; digits < 3 && p != end && *p >= '0' && *p <= '7'; ++digits, ++p )
            value = value << 3 | unsigned(*p - '0');
    }
    out = char16_t(value);
    return digits > 0;
}

enum NameEnd { separator, endOfPath, badEscape, noBracket };

// One name of a key path, from p up to a separator or the end of the path:
// `end` in an export, the closing bracket in Wine's files (which escape
// their names and follow them with a time stamp; `end` is the line's end
// then). p is left past the separator, or at the end of the path. The name
// is unescaped into `out`, unless the text holds it as it is; with no
// `out` it is only measured, as the file is checked.
template <typename Unit>
NameEnd ReadName(const Unit*& p, const Unit* end, FileFormat format, char16_t* out, const char16_t*& name,
                 size_t& length)
{
    name = out;
    if ( format != WineRegistry )
    {
        const Unit* const stop = FindUnit(p, end, '\\');
        if constexpr ( sizeof(Unit) == 2 )
            name = p;
        else if ( out )
            std::copy(p, stop, out);
        length = size_t(stop - p);
        p = stop == end ? end : stop + 1;
        return stop == end ? endOfPath : separator;
    }
    length = 0;
    // A name ends at a backslash before the first bracket, or at the
    // bracket when it is no escape's.
    const Unit* closing = FindUnit(p, end, ']');
    for ( ;; )
    {
        if ( closing < p )
            closing = FindUnit(p, end, ']');
        const Unit* const run = p;
        p = FindUnit(p, closing, '\\');
        if ( out )
            std::copy(run, p, out + length);
        length += size_t(p - run);
        if ( p == end )
            return noBracket;
        if ( *p == ']' )
            return endOfPath;
        if ( ++p == end )
            return noBracket;
        char16_t c = '\\';
        if ( *p == '\\' )
            ++p;
        else if ( !ReadWineEscape(p, end, c) )
            return badEscape;
        if ( c == '\\' )
            return separator;
        if ( out )
            out[length] = c;
        ++length;
    }
}

// What a value line says: its name, and the data it sets, or that it
// removes the value. Names and text are in the parser's buffers, when it
// unescapes them.
struct ValueLine
{
    const char16_t* name = nullptr;
    size_t nameLength = 0;
    bool remove = false;
    uint32_t type = REG_NONE;
    RegistryData data;
};

// What a line unescapes or decodes to, reused from line to line.
struct Buffers
{
    Text units;
    std::vector<unsigned char> bytes;
};

// Over UTF-16 (char16_t), or over bytes (char) when the text is ASCII. The
// text is only read.
template <typename Unit>
class Parser
{
public:
    Parser(const Unit* text, const Unit* end, FileFormat format, Buffers& buffers)
        : m_text(text), m_end(end), m_format(format), m_units(buffers.units), m_bytes(buffers.bytes)
    {
    }

    // Every line from `start` on, the one after the header; the tree gets
    // the key lines and where their value lines are.
    bool Parse(const Unit* start, int lineNumber, RegistryTree& tree);
    // The value lines that start at `start`, read to the next key line:
    // whether they leave the value there, and what it is then. Only here
    // are names and data unescaped: the pass over the file checks them and
    // measures names against the limits, as no value is asked for yet.
    void FindValue(const Unit* start, const char16_t* name, size_t length, bool& present,
                   RegistryValue& found);

    int GetLineNumber() const { return m_lineNumber; }
    wxString GetError() const { return wxGetTranslation(m_reason); }

private:
    bool NextLine();
    // Called once a block, and kept out of NextLine, which is inlined in
    // the loops over lines.
    [[gnu::noinline]] bool HasNoNul(const Unit* upTo);
    // The reason is translated only once it is reported: a parser for a
    // value asked for is made for each of its key's runs of lines, and
    // fails nowhere.
    bool Fail(const char* reason);
    // Room for what a line of `units` decodes to, twice over (a name and
    // its text).
    char16_t* Room(size_t units);

    bool ParseKeyLine(const Unit* p);
    uint32_t OffsetOf(const Unit* p) const { return uint32_t(p - m_text); }
    bool ReadKeyPath(const Unit* raw, const Unit* end, size_t from, size_t depth, std::vector<size_t>* starts,
                     size_t& rawLength);
    bool ParseValueLine(const Unit* p, ValueLine& line);
    // For a value asked for: whether the value line at p names it, and past
    // the lines the data of one that does not go on to. Only the value
    // asked for is read whole.
    bool IsNamed(const Unit* p, const char16_t* name, size_t length);
    void SkipValueData();
    bool ParseData(const Unit* p, char16_t* out, ValueLine& line);
    bool ParseHexData(const Unit* p, ValueLine& line);
    bool ReadQuoted(const Unit*& p, char16_t* out, size_t& length);
    bool ReadTypeNumber(const Unit*& p, uint32_t& type);
    bool CheckEndOfLine(const Unit* p);
    void ReadWineRoot(const Unit* p);

    const Unit* const m_text;
    const Unit* const m_end;
    const FileFormat m_format;
    // The text is searched for a NUL a block at a time ahead of the lines
    // read: no further than a file that fails early needs, and not at all
    // for a value asked for. There is none before m_nulFree, which is the
    // first one once it is found.
    const Unit* m_nulFree = m_end;
    const Unit* m_firstNul = m_end;
    // Only for a value asked for.
    bool m_unescape = false;

    const Unit* m_next = nullptr;
    int m_lineNumber = 0;
    const Unit* m_line = nullptr;
    const Unit* m_lineEnd = nullptr;

    Text& m_units;
    std::vector<unsigned char>& m_bytes;

    // For each root, the key line before below it: the raw text of its
    // path (past the root's name in an export), and where each of its names
    // after the first starts in that text.
    struct Chain
    {
        const Unit* raw = nullptr;
        std::vector<size_t> starts;
    };
    Chain m_chains[3];

    bool m_inKey = false;
    // The last key line, until the next: null when its key is not kept.
    RegistryTree::Root m_keyRoot = RegistryTree::LocalMachine;
    RegistryKeyLine m_keyLine;
    bool m_keptKey = false;
    RegistryTree::Root m_wineRoot = RegistryTree::LocalMachine;
    // The root an export's last key line named, and how it spelt it: most
    // lines spell it as the line before.
    const Unit* m_rootText = nullptr;
    size_t m_rootLength = 0;
    int m_root = unknownRoot;
    const char* m_reason = nullptr;
};

template <typename Unit>
bool Parser<Unit>::Fail(const char* reason)
{
    m_reason = reason;
    return false;
}

template <typename Unit>
char16_t* Parser<Unit>::Room(size_t units)
{
    if ( m_units.size() < 2 * units + 2 )
        m_units.resize(2 * units + 2);
    return m_units.data();
}

// Whether the text before `upTo` holds no NUL; the search goes on from
// where it stopped to a block beyond.
template <typename Unit>
bool Parser<Unit>::HasNoNul(const Unit* upTo)
{
    if ( m_firstNul == m_end )
    {
        const size_t block = size_t(1) << 16;
        const Unit* const stop = size_t(m_end - upTo) > block ? upTo + block : m_end;
        const Unit* const nul = FindNul(m_nulFree, stop);
        if ( nul != stop )
            m_firstNul = nul;
        m_nulFree = nul;
    }
    return upTo <= m_firstNul;
}

// False at the end of the text, and for a line we refuse, with the reason.
template <typename Unit>
inline bool Parser<Unit>::NextLine()
{
    if ( m_next >= m_end )
        return false;
    ++m_lineNumber;
    const Unit* const line = m_next;
    const Unit* const p = FindUnit(line, m_end, '\n');
    if ( p > m_nulFree && !HasNoNul(p) )
        return Fail(wxTRANSLATE("NUL character"));
    if ( size_t(p - line) > maxLineLength )
        return Fail(wxTRANSLATE("line too long"));
    m_line = line;
    m_lineEnd = p;
    if ( m_lineEnd > m_line && m_lineEnd[-1] == '\r' )
        --m_lineEnd;
    m_next = p + 1;
    return true;
}

template <typename Unit>
bool Parser<Unit>::Parse(const Unit* start, int lineNumber, RegistryTree& tree)
{
    m_next = start;
    m_lineNumber = lineNumber;
    // The header and the blank lines before it hold no NUL.
    m_nulFree = start;

    ValueLine value;
    while ( NextLine() )
    {
        const Unit* p = m_line;
        while ( p != m_lineEnd && IsBlank(*p) )
            ++p;
        if ( p == m_lineEnd )
            continue;

        bool ok = true;
        switch ( *p )
        {
            case ';':
                if ( m_format == WineRegistry && !m_inKey )
                    ReadWineRoot(p);
                break;
            case '#':
                // Wine's "#time=", "#arch=", "#class=" and "#link" lines.
                if ( m_format != WineRegistry )
                    ok = Fail(wxTRANSLATE("unexpected text"));
                break;
            case '[':
                if ( m_keptKey )
                    tree.AddKeyLine(m_keyRoot, m_keyLine);
                ok = ParseKeyLine(p + 1);
                break;
            case '"':
            case '@':
                if ( m_keptKey && !m_keyLine.lines )
                    m_keyLine.lines = OffsetOf(m_line) + 1;
                ok = ParseValueLine(p, value);
                break;
            default:
                ok = Fail(wxTRANSLATE("unexpected text"));
                break;
        }
        if ( !ok )
            return false;
    }
    if ( m_keptKey )
        tree.AddKeyLine(m_keyRoot, m_keyLine);
    return !m_reason;
}

// The lines were read once already: none of them fails now.
template <typename Unit>
void Parser<Unit>::FindValue(const Unit* start, const char16_t* name, size_t length, bool& present,
                             RegistryValue& found)
{
    m_next = start;
    m_inKey = true;
    m_unescape = true;
    ValueLine value;
    while ( NextLine() )
    {
        const Unit* p = m_line;
        while ( p != m_lineEnd && IsBlank(*p) )
            ++p;
        if ( p == m_lineEnd || *p == ';' || *p == '#' )
            continue;
        if ( *p != '"' && *p != '@' )
            break;
        if ( !IsNamed(p, name, length) )
        {
            SkipValueData();
            continue;
        }
        if ( !ParseValueLine(p, value) )
            break;
        if ( value.remove )
        {
            present = false;
            continue;
        }
        if ( !present )
            found.name.assign(value.name, value.nameLength);
        present = true;
        found.type = value.type;
        found.data.assign(value.data.begin(), value.data.end());
    }
}

// ";; All keys relative to \\User\\S-1-5-21-..." starts Wine's user.reg;
// system.reg's keys are relative to \\Machine.
template <typename Unit>
void Parser<Unit>::ReadWineRoot(const Unit* p)
{
    if ( StartsWith(p, m_lineEnd, ";; All keys relative to \\\\User") )
        m_wineRoot = RegistryTree::CurrentUser;
    else if ( StartsWith(p, m_lineEnd, ";; All keys relative to \\\\Machine") )
        m_wineRoot = RegistryTree::LocalMachine;
}

// p is past the opening quote; on success it is past the closing one,
// `length` is that of the text unescaped and, given `out`, the text is
// there with a NUL after it.
template <typename Unit>
bool Parser<Unit>::ReadQuoted(const Unit*& p, char16_t* out, size_t& length)
{
    const Unit* q = p;
    length = 0;
    // The first quote not yet passed: a run ends at it or at a backslash
    // before it, both found with memchr; most text has no escape.
    const Unit* closing = FindUnit(q, m_lineEnd, '"');
    for ( ;; )
    {
        if ( closing < q )
            closing = FindUnit(q, m_lineEnd, '"');
        const Unit* const run = q;
        q = FindUnit(q, closing, '\\');
        if ( out )
            std::copy(run, q, out + length);
        length += size_t(q - run);
        if ( q == m_lineEnd )
            break;
        if ( *q++ == '"' )
        {
            if ( out )
                out[length] = 0;
            p = q;
            return true;
        }
        if ( q == m_lineEnd )
            break;
        char16_t c;
        // The escape of nearly every one of Wine's key paths, and the same
        // in both formats.
        if ( *q == '\\' || (m_format != WineRegistry && *q == '"') )
            c = static_cast<std::make_unsigned_t<Unit>>(*q++);
        else if ( m_format != WineRegistry || !ReadWineEscape(q, m_lineEnd, c) )
            return Fail(wxTRANSLATE("bad escape sequence"));
        if ( out )
            out[length] = c;
        ++length;
    }
    return Fail(wxTRANSLATE("unterminated string"));
}

template <typename Unit>
bool Parser<Unit>::CheckEndOfLine(const Unit* p)
{
    while ( p != m_lineEnd && IsBlank(*p) )
        ++p;
    return p == m_lineEnd || Fail(wxTRANSLATE("unexpected text after value"));
}

// The names of a key path from `from` on (a place just past a separator,
// or 0), the first of them `depth` keys down, up to `end` in an export and
// up to the closing bracket in Wine's files: each checked against the
// limits as it is read, and where each one after the first starts in the
// raw text added to `starts` when there are any. A name past a limit is
// reported once the path is read, as a fault of its text comes first.
template <typename Unit>
bool Parser<Unit>::ReadKeyPath(const Unit* raw, const Unit* end, size_t from, size_t depth,
                               std::vector<size_t>* starts, size_t& rawLength)
{
    const char* beyond = nullptr;
    const Unit* p = raw + from;
    for ( ;; ++depth )
    {
        const char16_t* name;
        size_t length;
        const NameEnd how = ReadName(p, end, m_format, nullptr, name, length);
        if ( how == badEscape )
            return Fail(wxTRANSLATE("bad escape sequence"));
        if ( how == noBracket )
            return Fail(wxTRANSLATE("expected ']'"));
        if ( !beyond )
        {
            if ( length == 0 )
                beyond = wxTRANSLATE("empty key name");
            else if ( length > maxKeyNameLength )
                beyond = wxTRANSLATE("key name too long");
            else if ( depth >= maxKeyDepth )
                beyond = wxTRANSLATE("key nested too deep");
        }
        if ( how == endOfPath )
        {
            rawLength = size_t(p - raw);
            return !beyond || Fail(beyond);
        }
        if ( starts )
            starts->push_back(size_t(p - raw));
    }
}

template <typename Unit>
bool Parser<Unit>::ParseKeyLine(const Unit* p)
{
    const bool remove = m_format != WineRegistry && p != m_lineEnd && *p == '-';
    if ( remove )
        ++p;

    int root = m_wineRoot;
    const Unit* end = m_lineEnd;
    bool named = true;
    if ( m_format != WineRegistry )
    {
        // Export key names are not escaped and may hold a ']' of their own.
        while ( end != p && end[-1] != ']' )
            --end;
        if ( end == p )
            return Fail(wxTRANSLATE("expected ']'"));
        --end;
        const Unit* separator = FindUnit(p, end, '\\');
        const size_t length = size_t(separator - p);
        if ( length != m_rootLength || !std::equal(p, separator, m_rootText) )
        {
            m_root = FindExportRoot(p, length);
            m_rootText = p;
            m_rootLength = length;
        }
        root = m_root;
        if ( root == unknownRoot )
            return Fail(wxTRANSLATE("unknown root key"));
        named = separator != end;
        p = named ? separator + 1 : end;
    }

    // Key lines mostly follow one another down the same few paths: the
    // names that the line before below the same root spelt alike, up to a
    // separator, were read and checked then, and are the same keys.
    // The chain keeps the starts of the names it shares with this line, and
    // gets those of the names after them as they are read; a line that fails
    // ends the parse, chain and all.
    Chain* const chain = root >= 0 && !remove ? &m_chains[root] : nullptr;
    size_t kept = 0;
    if ( chain )
    {
        // Mostly all but the last name are the same.
        for ( kept = chain->starts.size(); kept > 0; --kept )
        {
            const size_t length = chain->starts[kept - 1];
            if ( length <= size_t(end - p) && std::memcmp(p, chain->raw, length * sizeof(Unit)) == 0 )
                break;
        }
        chain->starts.resize(kept);
    }
    const size_t depth = (root == RegistryTree::ClassesRoot ? 2 : 0) + kept;
    size_t rawLength = 0;
    if ( named && !ReadKeyPath(p, end, kept ? chain->starts.back() : 0, depth, chain ? &chain->starts : nullptr,
                               rawLength) )
        return false;

    m_inKey = true;
    m_keptKey = root != skippedRoot;
    if ( !m_keptKey )
        return true;
    if ( remove && !named )
        return Fail(wxTRANSLATE("cannot remove a root key"));
    m_keyRoot = static_cast<RegistryTree::Root>(root);
    m_keyLine = RegistryKeyLine();
    m_keyLine.next = OffsetOf(p);
    m_keyLine.end = OffsetOf(p) + uint32_t(named ? rawLength : 0);
    m_keyLine.remove = remove;
    if ( chain )
        chain->raw = p;
    return true;
}

template <typename Unit>
inline bool Parser<Unit>::ParseValueLine(const Unit* p, ValueLine& line)
{
    char16_t* const out = m_unescape ? Room(m_lineEnd - m_line) : nullptr;
    line.name = out;
    line.nameLength = 0;
    if ( *p++ == '"' )
    {
        if ( !ReadQuoted(p, out, line.nameLength) )
            return false;
        if ( line.nameLength > maxValueNameLength )
            return Fail(wxTRANSLATE("value name too long"));
    }
    while ( p != m_lineEnd && IsBlank(*p) )
        ++p;
    if ( p == m_lineEnd || *p != '=' )
        return Fail(wxTRANSLATE("expected '='"));
    ++p;
    while ( p != m_lineEnd && IsBlank(*p) )
        ++p;
    if ( !m_inKey )
        return Fail(wxTRANSLATE("value outside a key"));

    line.remove = m_format != WineRegistry && p != m_lineEnd && *p == '-';
    if ( line.remove )
        return CheckEndOfLine(p + 1);
    return ParseData(p, out ? out + line.nameLength + 1 : nullptr, line);
}

// The lines were read once already: the closing quote is there. A name
// with no escape in as many units as `name` has is told where it is
// written: by its units, and by whether the closing quote follows them.
template <typename Unit>
bool Parser<Unit>::IsNamed(const Unit* p, const char16_t* name, size_t length)
{
    if ( *p == '@' )
        return length == 0;
    const Unit* const text = p + 1;
    for ( size_t i = 0; text[i] != '\\'; ++i )
    {
        if ( text[i] == '"' || i == length )
            return text[i] == '"' && i == length;
        const char16_t c = static_cast<std::make_unsigned_t<Unit>>(text[i]);
        if ( c != name[i] && UpperCaseUnit(c) != UpperCaseUnit(name[i]) )
            return false;
    }
    // An escape: the name is read whole.
    p = text;
    char16_t* const out = Room(m_lineEnd - m_line);
    size_t read;
    return ReadQuoted(p, out, read) && IsSameName(out, read, name, length);
}

// The lines were read once already: only hex data end a line in a
// backslash, and go on to the next.
template <typename Unit>
void Parser<Unit>::SkipValueData()
{
    for ( ;; )
    {
        const Unit* last = m_lineEnd;
        while ( last != m_line && IsBlank(last[-1]) )
            --last;
        if ( last == m_line || last[-1] != '\\' || !NextLine() )
            return;
    }
}

// "hex(2)" and "str(7)": the number is in hex.
template <typename Unit>
bool Parser<Unit>::ReadTypeNumber(const Unit*& p, uint32_t& type)
{
    type = 0;
    int digits = 0;
    for ( ; p != m_lineEnd && HexDigit(*p) >= 0; ++p, ++digits )
        type = type << 4 | uint32_t(HexDigit(*p));
    if ( digits == 0 || digits > 8 || p == m_lineEnd || *p != ')' )
        return false;
    ++p;
    if ( p == m_lineEnd || *p != ':' )
        return false;
    ++p;
    return true;
}

// Text goes to `out`, in the units buffer after the name; the rest to the
// bytes buffer. With no `out`, the data are only checked.
template <typename Unit>
bool Parser<Unit>::ParseData(const Unit* p, char16_t* out, ValueLine& line)
{
    const bool quoted = p != m_lineEnd && *p == '"';
    if ( quoted || (m_format == WineRegistry && StartsWith(p, m_lineEnd, "str(")) )
    {
        line.type = REG_SZ;
        if ( !quoted )
        {
            p += 4;
            if ( !ReadTypeNumber(p, line.type) || p == m_lineEnd || *p != '"' )
                return Fail(wxTRANSLATE("unknown value type"));
        }
        ++p;
        size_t length;
        if ( !ReadQuoted(p, out, length) || !CheckEndOfLine(p) )
            return false;
        if ( out )
            line.data = { reinterpret_cast<const unsigned char*>(out), 2 * (length + 1) };
        return true;
    }
    if ( StartsWith(p, m_lineEnd, "dword:") )
    {
        p += 6;
        uint32_t value = 0;
        int digits = 0;
        for ( ; p != m_lineEnd && HexDigit(*p) >= 0; ++p, ++digits )
            value = value << 4 | uint32_t(HexDigit(*p));
        if ( digits == 0 || digits > 8 )
            return Fail(wxTRANSLATE("bad dword value"));
        line.type = REG_DWORD;
        if ( m_unescape )
        {
            m_bytes.resize(4);
            for ( int i = 0; i < 4; ++i )
                m_bytes[i] = static_cast<unsigned char>(value >> (8 * i));
            line.data = { m_bytes.data(), 4 };
        }
        return CheckEndOfLine(p);
    }
    if ( StartsWith(p, m_lineEnd, "hex:") )
    {
        line.type = REG_BINARY;
        return ParseHexData(p + 4, line);
    }
    if ( !StartsWith(p, m_lineEnd, "hex(") )
        return Fail(wxTRANSLATE("unknown value type"));
    p += 4;
    if ( !ReadTypeNumber(p, line.type) )
        return Fail(wxTRANSLATE("unknown value type"));
    if ( !ParseHexData(p, line) )
        return false;
    // REGEDIT4 wrote text of these types in the ANSI code page; Windows
    // converts it on import.
    if ( m_unescape && m_format == Regedit4 && (line.type == REG_SZ || line.type == REG_EXPAND_SZ || line.type == REG_MULTI_SZ) )
    {
        Text units(line.data.size);
        const size_t length = DecodeNarrowText(line.data.bytes, line.data.size, units.data());
        m_bytes.assign(reinterpret_cast<const unsigned char*>(units.data()),
                       reinterpret_cast<const unsigned char*>(units.data() + length));
        line.data = { m_bytes.data(), m_bytes.size() };
    }
    return true;
}

// Bytes in hex separated by commas; a line ending in a backslash goes on
// with the next one. The bytes are only counted unless the parser
// unescapes.
template <typename Unit>
bool Parser<Unit>::ParseHexData(const Unit* p, ValueLine& line)
{
    size_t written = 0;
    size_t length = m_lineEnd - p;
    // Never more bytes than the lines have characters.
    if ( m_unescape && m_bytes.size() < length )
        m_bytes.resize(length);
    for ( ;; )
    {
        while ( p != m_lineEnd && IsBlank(*p) )
            ++p;
        if ( p == m_lineEnd )
        {
            if ( m_unescape )
                line.data = { m_bytes.data(), written };
            return true;
        }
        if ( *p == '\\' )
        {
            const Unit* rest = p + 1;
            while ( rest != m_lineEnd && IsBlank(*rest) )
                ++rest;
            if ( rest != m_lineEnd )
                return Fail(wxTRANSLATE("bad hex data"));
            if ( !NextLine() )
                return !m_reason ? Fail(wxTRANSLATE("unexpected end of file")) : false;
            p = m_line;
            length += m_lineEnd - m_line;
            if ( length > maxLineLength )
                return Fail(wxTRANSLATE("line too long"));
            if ( m_unescape && m_bytes.size() < length )
                m_bytes.resize(length);
            continue;
        }

        // Mostly two digits and a comma, as regedit and Wine write them.
        unsigned char* const out = m_unescape ? m_bytes.data() + written : nullptr;
        const Unit* const end = m_lineEnd;
        size_t pairs = 0;
        int high, low;
        // A unit that is no digit is -1, and the two or-ed negative then.
        while ( end - p >= 3 && p[2] == ',' && ((high = HexDigit(p[0])) | (low = HexDigit(p[1]))) >= 0 )
        {
            if ( out )
                out[pairs] = static_cast<unsigned char>(high << 4 | low);
            ++pairs;
            p += 3;
        }
        if ( pairs )
        {
            written += pairs;
            continue;
        }

        int value = HexDigit(*p);
        if ( value < 0 )
            return Fail(wxTRANSLATE("bad hex data"));
        ++p;
        if ( p != m_lineEnd && HexDigit(*p) >= 0 )
            value = value << 4 | HexDigit(*p++);
        if ( out )
            out[0] = static_cast<unsigned char>(value);
        ++written;

        while ( p != m_lineEnd && IsBlank(*p) )
            ++p;
        if ( p != m_lineEnd && *p == ',' )
            ++p;
        else if ( p != m_lineEnd && *p != '\\' )
            return Fail(wxTRANSLATE("bad hex data"));
    }
}

template <typename Unit>
bool FindHeader(const Unit* text, const Unit* end, FileFormat& format, const Unit*& next, int& lineNumber)
{
    static const struct
    {
        const char* header;
        FileFormat format;
    } headers[] =
    {
        { "Windows Registry Editor Version 5.00", Regedit5 },
        { "REGEDIT4",                             Regedit4 },
        { "WINE REGISTRY Version 2",              WineRegistry },
    };

    const Unit* start = text;
    lineNumber = 0;
    while ( start < end )
    {
        const Unit* stop = FindUnit(start, end, '\n');
        ++lineNumber;
        next = stop + 1;

        const Unit* first = start;
        const Unit* last = stop;
        while ( first < last && (IsBlank(*first) || *first == '\r') )
            ++first;
        while ( last > first && (IsBlank(last[-1]) || last[-1] == '\r') )
            --last;
        if ( first < last )
        {
            for ( size_t i = 0; i < WXSIZEOF(headers); ++i )
            {
                const char* h = headers[i].header;
                size_t k = 0;
                while ( first + k < last && h[k] && first[k] == Unit(h[k]) )
                    ++k;
                if ( first + k == last && !h[k] )
                {
                    format = headers[i].format;
                    return true;
                }
            }
            return false;
        }
        start = next;
    }
    return false;
}

// The error that refused the file last, for LoadRegistryFile to hand on.
wxString lastError;

void LogFileError(const wxString& file, const wxString& reason)
{
    lastError = wxString::Format(_("Can't read registry file '%s': %s"), file, reason);
    wxLogError("%s", lastError);
}

void LogLineError(const wxString& file, int line, const wxString& reason)
{
    lastError = wxString::Format(_("Can't read registry file '%s', line %d: %s"), file, line, reason);
    wxLogError("%s", lastError);
}

// The file's bytes, or a pipe's to its end, in a buffer of UTF-16 units
// (one more, so that an odd byte fits); errno on failure, EFBIG past the
// size we read.
int ReadWholeFile(const wxString& path, Text& buffer, size_t& size)
{
    wxLogNull quiet;   // wxFile logs its own failures; the error is ours to say
    wxFile file;
    errno = 0;
    if ( !file.Open(path) )
        return errno ? errno : ENOENT;

    size_t capacity = size_t(1) << 16;
    if ( file.GetKind() == wxFILE_KIND_DISK )
    {
        const wxFileOffset length = file.Length();
        if ( length > wxFileOffset(maxFileSize) )
            return EFBIG;
        if ( length >= 0 )
            capacity = size_t(length) + 1;
    }
    size = 0;
    for ( ;; )
    {
        buffer.resize(capacity / 2 + 1);
        const ssize_t got = file.Read(reinterpret_cast<char*>(buffer.data()) + size, capacity - size);
        if ( got == wxInvalidOffset )
            return file.GetLastError() ? file.GetLastError() : EIO;
        if ( got == 0 )
            return 0;
        size += size_t(got);
        if ( size > maxFileSize )
            return EFBIG;
        if ( size == capacity )
            capacity *= 2;
    }
}

template <typename Unit>
bool IsAscii(const Unit* text, size_t size)
{
    std::make_unsigned_t<Unit> any = 0;
    for ( size_t i = 0; i < size; ++i )
        any |= static_cast<std::make_unsigned_t<Unit>>(text[i]);
    return any < 0x80;
}

template <typename Unit>
bool ParseText(const Unit* text, size_t length, bool complete, const wxString& nameForMessages,
               RegistryTree& tree, int& format)
{
    FileFormat found;
    const Unit* start;
    int headerLine;
    if ( !FindHeader(text, text + length, found, start, headerLine) )
    {
        LogFileError(nameForMessages, _("not a registry file"));
        return false;
    }
    format = found;

    if ( !complete )
    {
        const int lastLine = 1 + int(std::count(text, text + length, Unit('\n')));
        LogLineError(nameForMessages, lastLine, _("incomplete UTF-16 character"));
        return false;
    }

    Buffers buffers;
    Parser<Unit> parser(text, text + length, found, buffers);
    if ( !parser.Parse(start, headerLine, tree) )
    {
        LogLineError(nameForMessages, parser.GetLineNumber(), parser.GetError());
        return false;
    }
    return true;
}

// The bytes of the file are in `buffer`, which the tree keeps.
bool ParseBuffer(Text& buffer, size_t size, const wxString& nameForMessages, RegistryTree& out)
{
    out = RegistryTree();
    if ( size > maxFileSize )
    {
        LogFileError(nameForMessages, _("file too large"));
        return false;
    }

    RegistryTree tree;
    const char* bytes = reinterpret_cast<const char*>(buffer.data());
    int format = 0;
    const void* start;
    const void* end;
    bool utf16 = true;
    bool parsed;
    const bool utf16Text = size >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    if ( utf16Text && size % 2 == 0 && IsAscii(buffer.data() + 1, size / 2 - 1) )
    {
        // Exports are mostly ASCII written in UTF-16: kept as bytes, the text
        // takes half the memory and is read as Wine's files are.
        const size_t length = size / 2 - 1;
        Text narrow(length / 2 + 1);
        char* const out = reinterpret_cast<char*>(narrow.data());
        const char16_t* const units = buffer.data() + 1;
        for ( size_t i = 0; i < length; ++i )
            out[i] = char(units[i]);
        // The UTF-16 text goes before the parse, not after it.
        buffer = std::move(narrow);
        start = out;
        end = out + length;
        utf16 = false;
        parsed = ParseText(static_cast<const char*>(start), length, true, nameForMessages, tree, format);
    }
    else if ( utf16Text )
    {
        start = buffer.data() + 1;
        end = buffer.data() + size / 2;
        parsed = ParseText(buffer.data() + 1, size / 2 - 1, size % 2 == 0, nameForMessages, tree, format);
    }
    else
    {
        const size_t skip = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        if ( IsAscii(bytes + skip, size - skip) )
        {
            start = bytes + skip;
            end = bytes + size;
            utf16 = false;
            parsed = ParseText(bytes + skip, size - skip, true, nameForMessages, tree, format);
        }
        else
        {
            Text units(size - skip + 1);
            const size_t length = DecodeNarrowText(reinterpret_cast<const unsigned char*>(bytes + skip),
                                                   size - skip, units.data());
            buffer.swap(units);
            start = buffer.data();
            end = buffer.data() + length;
            parsed = ParseText(buffer.data(), length, true, nameForMessages, tree, format);
        }
    }
    if ( !parsed )
        return false;
    tree.KeepText(std::move(buffer), start, end, format, utf16);
    out = std::move(tree);
    return true;
}

} // anonymous namespace

// The key lines were read once already: their escapes are sound.
const char16_t* ReadKeyName(const void* text, bool utf16, int format, uint32_t& next, uint32_t end,
                            char16_t* buffer, size_t& length)
{
    // The end of a path in Wine's files is its closing bracket.
    if ( format == WineRegistry )
        ++end;
    const char16_t* name;
    if ( utf16 )
    {
        const char16_t* p = static_cast<const char16_t*>(text) + next;
        ReadName(p, static_cast<const char16_t*>(text) + end, FileFormat(format), buffer, name, length);
        next = uint32_t(p - static_cast<const char16_t*>(text));
    }
    else
    {
        const char* p = static_cast<const char*>(text) + next;
        ReadName(p, static_cast<const char*>(text) + end, FileFormat(format), buffer, name, length);
        next = uint32_t(p - static_cast<const char*>(text));
    }
    return name;
}

bool ReadValueLines(const RegistryLines* lines, const void* end, int format, bool utf16,
                    const char16_t* name, size_t length, RegistryValue& found)
{
    static Buffers buffers;
    bool present = false;
    for ( ; lines; lines = lines->next )
    {
        const void* const start = lines->start;
        if ( utf16 )
            Parser<char16_t>(nullptr, static_cast<const char16_t*>(end), FileFormat(format), buffers)
                .FindValue(static_cast<const char16_t*>(start), name, length, present, found);
        else
            Parser<char>(nullptr, static_cast<const char*>(end), FileFormat(format), buffers)
                .FindValue(static_cast<const char*>(start), name, length, present, found);
    }
    return present;
}

bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                       RegistryTree& out)
{
    Text buffer(size <= maxFileSize ? size / 2 + 1 : 0);
    if ( size <= maxFileSize && size > 0 )
        std::memcpy(buffer.data(), data, size);
    return ParseBuffer(buffer, size, nameForMessages, out);
}

static bool ReadRegistryFile(const wxString& path, RegistryTree& out)
{
    Text buffer;
    size_t size = 0;
    const int error = ReadWholeFile(path, buffer, size);
    if ( error != 0 )
    {
        LogFileError(path, error == EFBIG ? _("file too large") : wxSysErrorMsgStr(error));
        return false;
    }
    return ParseBuffer(buffer, size, path, out);
}

bool LoadRegistryFile(const wxString& path, RegistryTree& out, wxString& reason)
{
    out = RegistryTree();
    lastError.clear();
    const bool read = ReadRegistryFile(path, out);
    reason = lastError;
    return read;
}
