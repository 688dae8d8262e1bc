// The reader for the two file formats that hold a registry: the registry
// editor's exports ("Windows Registry Editor Version 5.00", "REGEDIT4") and
// Wine's own files ("WINE REGISTRY Version 2"). A file is read whole and
// parsed line by line into a fresh tree that replaces the caller's only when
// every line was good: in UTF-16 as it is (as regedit writes its exports),
// as its bytes when they are ASCII (as Wine writes its files), otherwise
// decoded to UTF-16 first. Names and data are unescaped in place, never
// longer than their text in the file, and the tree keeps the text.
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
    size_t ascii = 0;
    while ( ascii < size && data[ascii] < 0x80 )
        ++ascii;
    std::copy(data, data + ascii, out);
    if ( ascii == size )
        return size;

    const char* rest = reinterpret_cast<const char*>(data + ascii);
    const size_t restSize = size - ascii;
    wxMBConvStrictUTF8 utf8;
    const size_t wide = utf8.ToWChar(nullptr, 0, rest, restSize);
    if ( wide != wxCONV_FAILED )
    {
        std::vector<wchar_t> chars(wide + 1);
        utf8.ToWChar(chars.data(), wide, rest, restSize);
        wxMBConvUTF16 utf16;
        const size_t bytes = utf16.FromWChar(nullptr, 0, chars.data(), wide);
        if ( bytes != wxCONV_FAILED )
        {
            utf16.FromWChar(reinterpret_cast<char*>(out + ascii), bytes, chars.data(), wide);
            return ascii + bytes / 2;
        }
    }
    DecodeWindows1252(data, size, out);
    return size;
}

bool IsBlank(char16_t c)
{
    return c == ' ' || c == '\t';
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
template <typename Pointer>
Pointer FindUnit(Pointer p, Pointer end, char c)
{
    if constexpr ( sizeof(*p) == 1 )
    {
        const Pointer found = static_cast<Pointer>(std::memchr(p, c, end - p));
        return found ? found : end;
    }
    else
    {
        return std::find(p, end, char16_t(c));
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
        while ( k < length && p[k] && UpperCaseUnit(name[k]) == char16_t(p[k]) )
            ++k;
        if ( k == length && !p[k] )
            return roots[i].root;
    }
    return unknownRoot;
}

// Over UTF-16 (char16_t), or over bytes (char) when the text is ASCII and
// stays ASCII unescaped.
template <typename Unit>
class Parser
{
public:
    Parser(Unit* text, size_t size, FileFormat format, RegistryTree& tree)
        : m_text(text), m_end(text + size), m_firstNul(FindUnit(text, m_end, '\0')),
          m_format(format), m_tree(tree)
    {
    }

    // The header has been read by then: parsing starts on the next line.
    bool Parse(Unit* start, int lineNumber);

    int GetLineNumber() const { return m_lineNumber; }
    const wxString& GetError() const { return m_error; }

private:
    bool NextLine();
    bool Fail(const wxString& reason);

    // A run of the text, unescaped in place.
    struct Run
    {
        const Unit* text;
        size_t length;
    };

    bool ParseKeyLine(Unit* p);
    bool ParseValueLine(Unit* p);
    bool ParseData(Unit* p, uint32_t& type, RegistryData& data);
    bool ParseHexData(Unit* p, unsigned char* out, RegistryData& data);
    bool ReadQuoted(Unit*& p, char16_t close, Run& out,
                    const char* unterminated = wxTRANSLATE("unterminated string"));
    bool ReadTypeNumber(Unit*& p, uint32_t& type);
    bool CheckEndOfLine(const Unit* p);
    void ReadWineRoot(const Unit* p);
    RegistryData MakeTextData(Run text);

    Unit* const m_text;
    Unit* const m_end;
    const Unit* const m_firstNul;
    const FileFormat m_format;
    RegistryTree& m_tree;

    Unit* m_next = nullptr;
    int m_lineNumber = 0;
    Unit* m_line = nullptr;
    Unit* m_lineEnd = nullptr;

    // Each root, and the keys the last key line below it walked through.
    RegistryNode* m_roots[3] = {};
    std::vector<RegistryNode*> m_chains[3];
    std::vector<Run> m_names;

    bool m_inKey = false;
    RegistryNode* m_key = nullptr;   // null inside a key that is not kept
    RegistryTree::Root m_wineRoot = RegistryTree::LocalMachine;
    wxString m_error;
};

template <typename Unit>
bool Parser<Unit>::Fail(const wxString& reason)
{
    m_error = reason;
    return false;
}

// False at the end of the text, and for a line we refuse, with the reason.
template <typename Unit>
bool Parser<Unit>::NextLine()
{
    if ( m_next >= m_end )
        return false;
    ++m_lineNumber;
    Unit* const line = m_next;
    Unit* const p = FindUnit(line, m_end, '\n');
    if ( m_firstNul < p )
        return Fail(_("NUL character"));
    if ( size_t(p - line) > maxLineLength )
        return Fail(_("line too long"));
    m_line = line;
    m_lineEnd = p;
    if ( m_lineEnd > m_line && m_lineEnd[-1] == '\r' )
        --m_lineEnd;
    m_next = p + 1;
    return true;
}

template <typename Unit>
bool Parser<Unit>::Parse(Unit* start, int lineNumber)
{
    m_next = start;
    m_lineNumber = lineNumber;
    while ( NextLine() )
    {
        Unit* p = m_line;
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
                    ok = Fail(_("unexpected text"));
                break;
            case '[':
                ok = ParseKeyLine(p + 1);
                break;
            case '"':
            case '@':
                ok = ParseValueLine(p);
                break;
            default:
                ok = Fail(_("unexpected text"));
                break;
        }
        if ( !ok )
            return false;
    }
    return m_error.empty();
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
        for ( ; digits < 4 && p != end && GetHexDigit(*p) >= 0; ++digits, ++p )
            value = value << 4 | unsigned(GetHexDigit(*p));
    }
    else
    {
        for ( ; digits < 3 && p != end && *p >= '0' && *p <= '7'; ++digits, ++p )
            value = value << 3 | unsigned(*p - '0');
    }
    out = char16_t(value);
    return digits > 0;
}

// p is past the opening quote; on success it is past the closing one, and
// the text, unescaped where it was, is followed by a NUL.
template <typename Unit>
bool Parser<Unit>::ReadQuoted(Unit*& p, char16_t close, Run& out, const char* unterminated)
{
    Unit* const start = p;
    Unit* const end = m_lineEnd;
    Unit* q = p;
    Unit* w = p;
    while ( q != end )
    {
        // A run without escapes moves only once there was one before it.
        Unit* const run = q;
        while ( q != end && *q != Unit(close) && *q != '\\' )
            ++q;
        if ( w != run )
            std::memmove(w, run, (q - run) * sizeof(Unit));
        w += q - run;
        if ( q == end )
            break;
        if ( *q++ == Unit(close) )
        {
            *w = 0;
            out.text = start;
            out.length = size_t(w - start);
            p = q;
            return true;
        }
        if ( q == end )
            break;
        if ( m_format == WineRegistry )
        {
            const Unit* escape = q;
            char16_t unit;
            if ( !ReadWineEscape(escape, static_cast<const Unit*>(end), unit) )
                return Fail(_("bad escape sequence"));
            // Bytes are parsed only where every escape stays ASCII.
            if ( sizeof(Unit) == 1 && unit >= 0x80 )
                return Fail(_("bad escape sequence"));
            q += escape - q;
            *w++ = Unit(unit);
        }
        else if ( *q == '\\' || *q == '"' )
        {
            *w++ = *q++;
        }
        else
        {
            return Fail(_("bad escape sequence"));
        }
    }
    return Fail(wxGetTranslation(unterminated));
}

// Text data as Windows stores it: UTF-16LE with its NUL.
template <typename Unit>
RegistryData Parser<Unit>::MakeTextData(Run text)
{
    const size_t size = 2 * (text.length + 1);
    if constexpr ( sizeof(Unit) == 2 )
    {
        return { reinterpret_cast<const unsigned char*>(text.text), size };
    }
    else
    {
        unsigned char* data = static_cast<unsigned char*>(m_tree.Allocate(size));
        for ( size_t i = 0; i <= text.length; ++i )
        {
            data[2 * i] = static_cast<unsigned char>(text.text[i]);
            data[2 * i + 1] = 0;
        }
        return { data, size };
    }
}

template <typename Unit>
bool Parser<Unit>::CheckEndOfLine(const Unit* p)
{
    while ( p != m_lineEnd && IsBlank(*p) )
        ++p;
    return p == m_lineEnd || Fail(_("unexpected text after value"));
}

template <typename Unit>
bool Parser<Unit>::ParseKeyLine(Unit* p)
{
    const bool remove = m_format != WineRegistry && p != m_lineEnd && *p == '-';
    if ( remove )
        ++p;

    Run path;
    if ( m_format == WineRegistry )
    {
        // Wine escapes key names and follows them with a time stamp.
        if ( !ReadQuoted(p, ']', path, wxTRANSLATE("expected ']'")) )
            return false;
    }
    else
    {
        // Export key names are not escaped and may hold a ']' of their own.
        Unit* close = m_lineEnd;
        while ( close != p && close[-1] != ']' )
            --close;
        if ( close == p )
            return Fail(_("expected ']'"));
        path.text = p;
        path.length = size_t(close - 1 - p);
    }

    const Unit* const end = path.text + path.length;
    const Unit* start = path.text;
    int root = m_wineRoot;
    if ( m_format != WineRegistry )
    {
        const Unit* separator = FindUnit(start, end, '\\');
        root = FindExportRoot(start, separator - start);
        if ( root == unknownRoot )
            return Fail(_("unknown root key"));
        start = separator == end ? end + 1 : separator + 1;
    }

    m_names.clear();
    const size_t baseDepth = root == RegistryTree::ClassesRoot ? 2 : 0;
    while ( start <= end )
    {
        const Unit* stop = FindUnit(start, end, '\\');
        if ( stop == start )
            return Fail(_("empty key name"));
        if ( size_t(stop - start) > maxKeyNameLength )
            return Fail(_("key name too long"));
        if ( baseDepth + m_names.size() >= maxKeyDepth )
            return Fail(_("key nested too deep"));
        m_names.push_back({ start, size_t(stop - start) });
        start = stop + 1;
    }

    m_inKey = true;
    m_key = nullptr;
    if ( root == skippedRoot )
        return true;

    if ( !m_roots[root] )
        m_roots[root] = &m_tree.GetRootNode(static_cast<RegistryTree::Root>(root));
    RegistryNode* node = m_roots[root];
    if ( remove )
    {
        if ( m_names.empty() )
            return Fail(_("cannot remove a root key"));
        for ( size_t i = 0; node && i + 1 < m_names.size(); ++i )
            node = m_tree.FindSubkey(*node, m_names[i].text, m_names[i].length);
        if ( node )
            m_tree.RemoveSubkey(*node, m_names.back().text, m_names.back().length);
        // Any key on the chains may be gone.
        for ( std::vector<RegistryNode*>& chain : m_chains )
            chain.clear();
        return true;
    }

    // Key lines mostly follow one another down the same few paths: the
    // keys the last line walked through are taken again without looking
    // them up.
    std::vector<RegistryNode*>& chain = m_chains[root];
    for ( size_t i = 0; i < m_names.size(); ++i )
    {
        const Run name = m_names[i];
        if ( i < chain.size() && RegistryTree::IsNamed(*chain[i], name.text, name.length) )
        {
            node = chain[i];
            continue;
        }
        chain.resize(i);
        node = m_tree.AddSubkey(*node, name.text, name.length);
        chain.push_back(node);
    }
    chain.resize(m_names.size());
    m_key = node;
    return true;
}

template <typename Unit>
bool Parser<Unit>::ParseValueLine(Unit* p)
{
    Run name = { p, 0 };
    if ( *p++ == '"' )
    {
        if ( !ReadQuoted(p, '"', name) )
            return false;
        if ( name.length > maxValueNameLength )
            return Fail(_("value name too long"));
    }
    while ( p != m_lineEnd && IsBlank(*p) )
        ++p;
    if ( p == m_lineEnd || *p != '=' )
        return Fail(_("expected '='"));
    ++p;
    while ( p != m_lineEnd && IsBlank(*p) )
        ++p;
    if ( !m_inKey )
        return Fail(_("value outside a key"));

    if ( m_format != WineRegistry && p != m_lineEnd && *p == '-' )
    {
        if ( !CheckEndOfLine(p + 1) )
            return false;
        if ( m_key )
            m_tree.RemoveValue(*m_key, name.text, name.length);
        return true;
    }

    uint32_t type;
    RegistryData data;
    if ( !ParseData(p, type, data) )
        return false;
    if ( m_key )
        m_tree.SetValue(*m_key, name.text, name.length, type, data);
    return true;
}

// "hex(2)" and "str(7)": the number is in hex.
template <typename Unit>
bool Parser<Unit>::ReadTypeNumber(Unit*& p, uint32_t& type)
{
    type = 0;
    int digits = 0;
    for ( ; p != m_lineEnd && GetHexDigit(*p) >= 0; ++p, ++digits )
        type = type << 4 | uint32_t(GetHexDigit(*p));
    if ( digits == 0 || digits > 8 || p == m_lineEnd || *p != ')' )
        return false;
    ++p;
    if ( p == m_lineEnd || *p != ':' )
        return false;
    ++p;
    return true;
}

// Binary data are written over their own text, from its first character
// on: never more bytes than the text had.
template <typename Unit>
bool Parser<Unit>::ParseData(Unit* p, uint32_t& type, RegistryData& data)
{
    unsigned char* const out = reinterpret_cast<unsigned char*>(p);
    Run text;
    if ( p != m_lineEnd && *p == '"' )
    {
        ++p;
        type = REG_SZ;
        if ( !ReadQuoted(p, '"', text) || !CheckEndOfLine(p) )
            return false;
        data = MakeTextData(text);
        return true;
    }
    if ( m_format == WineRegistry && StartsWith(p, m_lineEnd, "str(") )
    {
        p += 4;
        if ( !ReadTypeNumber(p, type) || p == m_lineEnd || *p != '"' )
            return Fail(_("unknown value type"));
        ++p;
        if ( !ReadQuoted(p, '"', text) || !CheckEndOfLine(p) )
            return false;
        data = MakeTextData(text);
        return true;
    }
    if ( StartsWith(p, m_lineEnd, "dword:") )
    {
        p += 6;
        uint32_t value = 0;
        int digits = 0;
        for ( ; p != m_lineEnd && GetHexDigit(*p) >= 0; ++p, ++digits )
            value = value << 4 | uint32_t(GetHexDigit(*p));
        if ( digits == 0 || digits > 8 )
            return Fail(_("bad dword value"));
        type = REG_DWORD;
        for ( int i = 0; i < 4; ++i )
            out[i] = static_cast<unsigned char>(value >> (8 * i));
        data = { out, 4 };
        return CheckEndOfLine(p);
    }
    if ( StartsWith(p, m_lineEnd, "hex:") )
    {
        type = REG_BINARY;
        return ParseHexData(p + 4, out, data);
    }
    if ( StartsWith(p, m_lineEnd, "hex(") )
    {
        p += 4;
        if ( !ReadTypeNumber(p, type) )
            return Fail(_("unknown value type"));
        if ( !ParseHexData(p, out, data) )
            return false;
        // REGEDIT4 wrote text of these types in the ANSI code page; Windows
        // converts it on import. Its two bytes of UTF-16 for each byte fit
        // in the "hex(2):" and the three characters that wrote each byte.
        if ( m_format == Regedit4 && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) )
        {
            const std::vector<unsigned char> bytes(data.begin(), data.end());
            Text units(bytes.size());
            const size_t length = DecodeNarrowText(bytes.data(), bytes.size(), units.data());
            if ( length > 0 )
                std::memcpy(out, units.data(), 2 * length);
            data = { out, 2 * length };
        }
        return true;
    }
    return Fail(_("unknown value type"));
}

// Bytes in hex separated by commas; a line ending in a backslash goes on
// with the next one.
template <typename Unit>
bool Parser<Unit>::ParseHexData(Unit* p, unsigned char* out, RegistryData& data)
{
    unsigned char* w = out;
    size_t length = m_lineEnd - p;
    for ( ;; )
    {
        while ( p != m_lineEnd && IsBlank(*p) )
            ++p;
        if ( p == m_lineEnd )
        {
            data = { out, size_t(w - out) };
            return true;
        }
        if ( *p == '\\' )
        {
            const Unit* rest = p + 1;
            while ( rest != m_lineEnd && IsBlank(*rest) )
                ++rest;
            if ( rest != m_lineEnd )
                return Fail(_("bad hex data"));
            if ( !NextLine() )
                return m_error.empty() ? Fail(_("unexpected end of file")) : false;
            p = m_line;
            length += m_lineEnd - m_line;
            if ( length > maxLineLength )
                return Fail(_("line too long"));
            continue;
        }

        int value = GetHexDigit(*p);
        if ( value < 0 )
            return Fail(_("bad hex data"));
        ++p;
        if ( p != m_lineEnd && GetHexDigit(*p) >= 0 )
            value = value << 4 | GetHexDigit(*p++);
        *w++ = static_cast<unsigned char>(value);

        while ( p != m_lineEnd && IsBlank(*p) )
            ++p;
        if ( p != m_lineEnd && *p == ',' )
            ++p;
        else if ( p != m_lineEnd && *p != '\\' )
            return Fail(_("bad hex data"));
    }
}

template <typename Unit>
bool FindHeader(Unit* text, Unit* end, FileFormat& format, Unit*& next, int& lineNumber)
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

    Unit* start = text;
    lineNumber = 0;
    while ( start < end )
    {
        Unit* stop = FindUnit(start, end, '\n');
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

void LogFileError(const wxString& file, const wxString& reason)
{
    wxLogError(_("Can't read registry file '%s': %s"), file, reason);
}

void LogLineError(const wxString& file, int line, const wxString& reason)
{
    wxLogError(_("Can't read registry file '%s', line %d: %s"), file, line, reason);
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

// Whether text of bytes can be parsed as it is: ASCII, with no Wine escape
// of a character beyond it (a backslash escapes the character after it).
bool IsAsciiText(const char* text, size_t size)
{
    unsigned char any = 0;
    for ( size_t i = 0; i < size; ++i )
        any |= static_cast<unsigned char>(text[i]);
    if ( any >= 0x80 )
        return false;
    for ( const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\\', text + size - p))); )
    {
        const char* const end = text + size;
        char16_t unit = 0;
        const char* escape = ++p;
        if ( escape != end && *escape != '\\' && ReadWineEscape(escape, end, unit) && unit >= 0x80 )
            return false;
        if ( p != end )
            ++p;
    }
    return true;
}

template <typename Unit>
bool ParseText(Unit* text, size_t length, bool complete, const wxString& nameForMessages,
               RegistryTree& tree)
{
    FileFormat format;
    Unit* start;
    int headerLine;
    if ( !FindHeader(text, text + length, format, start, headerLine) )
    {
        LogFileError(nameForMessages, _("not a registry file"));
        return false;
    }

    if ( !complete )
    {
        const int lastLine = 1 + int(std::count(text, text + length, Unit('\n')));
        LogLineError(nameForMessages, lastLine, _("incomplete UTF-16 character"));
        return false;
    }

    Parser<Unit> parser(text, length, format, tree);
    if ( !parser.Parse(start, headerLine) )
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
    char* bytes = reinterpret_cast<char*>(buffer.data());
    bool parsed;
    if ( size >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE' )
    {
        parsed = ParseText(buffer.data() + 1, size / 2 - 1, size % 2 == 0, nameForMessages, tree);
    }
    else
    {
        const size_t skip = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        if ( IsAsciiText(bytes + skip, size - skip) )
        {
            parsed = ParseText(bytes + skip, size - skip, true, nameForMessages, tree);
        }
        else
        {
            Text units(size - skip + 1);
            const size_t length = DecodeNarrowText(reinterpret_cast<unsigned char*>(bytes + skip),
                                                   size - skip, units.data());
            buffer.swap(units);
            parsed = ParseText(buffer.data(), length, true, nameForMessages, tree);
        }
    }
    if ( !parsed )
        return false;
    tree.KeepText(std::move(buffer));
    out = std::move(tree);
    return true;
}

} // anonymous namespace

bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                       RegistryTree& out)
{
    Text buffer(size <= maxFileSize ? size / 2 + 1 : 0);
    if ( size <= maxFileSize && size > 0 )
        std::memcpy(buffer.data(), data, size);
    return ParseBuffer(buffer, size, nameForMessages, out);
}

bool LoadRegistryFile(const wxString& path, RegistryTree& out)
{
    out = RegistryTree();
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
