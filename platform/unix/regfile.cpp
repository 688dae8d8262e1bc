// The loader reads the files that hold a registry: the registry editor's
// exports ("Windows Registry Editor Version 5.00", "REGEDIT4") and Wine's
// own files ("WINE REGISTRY Version 2"). A file is read whole, then line by
// line into the tree, and each line is decoded to UTF-16 as it is reached.
// A line that breaks a rule costs only itself, as in regedit's import and
// Wine's loader: a key line also costs the values under it, a value line
// its value.
#include "platform/unix/regfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <wx/buffer.h>
#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/strconv.h>

namespace
{

const size_t maxFileSize = size_t(256) << 20;
// The limits are Windows' own.
const size_t maxKeyNameLength = 255;
const size_t maxValueNameLength = 16383;
const size_t maxKeyDepth = 512;

typedef const char16_t* Pos;

// The decoder is hand-written, not wxCSConv, because iconv refuses the five bytes that code page
// 1252 leaves undefined, which Windows maps to the control characters of
// the same number.
std::u16string DecodeWindows1252(const unsigned char* data, size_t size)
{
    static const char16_t upperControls[32] =
    {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178
    };
    std::u16string out(size, u'\0');
    for ( size_t i = 0; i < size; ++i )
    {
        const unsigned char c = data[i];
        out[i] = c >= 0x80 && c < 0xA0 ? upperControls[c - 0x80] : char16_t(c);
    }
    return out;
}

// ASCII text, which nearly every file is, is widened as it is instead of
// going through wxMBConvStrictUTF8 a line at a time: without that, `-l 1`
// on a fresh Wine prefix misses its bound in scripts/bench.
bool IsAscii(const unsigned char* data, size_t size)
{
    unsigned char any = 0;
    for ( size_t i = 0; i < size; ++i )
        any |= data[i];
    return any < 0x80;
}

// Decodes text that is not UTF-16: as UTF-8 when it is valid UTF-8, else
// in the ANSI code page.
std::u16string DecodeNarrowText(const unsigned char* data, size_t size)
{
    if ( IsAscii(data, size) )
        return std::u16string(data, data + size);

    const char* const text = reinterpret_cast<const char*>(data);
    wxMBConvStrictUTF8 utf8;
    const size_t length = utf8.ToWChar(nullptr, 0, text, size);
    if ( length == wxCONV_FAILED )
        return DecodeWindows1252(data, size);
    std::wstring chars(length, L'\0');
    utf8.ToWChar(&chars[0], length, text, size);
    return ToUtf16(wxString(chars));
}

// Gives the file's text a line at a time, each line decoded to UTF-16 as it
// is reached, so that the bytes are the only copy of the file in memory. The
// text is UTF-16LE after its byte-order mark, or narrow text after an
// optional UTF-8 one: UTF-8 when the whole of it is valid UTF-8, else the
// ANSI code page.
class TextLines
{
public:
    TextLines(const unsigned char* data, size_t size)
    {
        m_pos = data;
        m_end = data + size;
        if ( size >= 2 && data[0] == 0xFF && data[1] == 0xFE )
        {
            m_encoding = Utf16;
            m_odd = size % 2 != 0;
            m_pos = data + 2;
            m_end = m_pos + (size - 2) / 2 * 2;
            return;
        }
        if ( size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 )
            m_pos = data + 3;
        const size_t rest = size_t(m_end - m_pos);
        m_encoding = IsAscii(m_pos, rest) ? Ascii
                   : wxMBConvStrictUTF8().ToWChar(nullptr, 0, reinterpret_cast<const char*>(m_pos), rest)
                     == wxCONV_FAILED ? Ansi : Utf8;
    }

    // Gives the next line without its '\n', which stays good until the next
    // call, or false past the last one.
    bool Next(Pos& begin, Pos& end)
    {
        if ( m_pos == m_end )
            return false;
        ++m_number;
        const unsigned char* stop = m_pos;
        size_t length = 0;
        if ( m_encoding == Utf16 )
        {
            while ( stop != m_end && (stop[0] != '\n' || stop[1] != 0) )
                stop += 2;
            length = size_t(stop - m_pos) / 2;
            char16_t* const out = Reserve(length);
            for ( size_t i = 0; i < length; ++i )
                out[i] = char16_t(m_pos[2 * i] | m_pos[2 * i + 1] << 8);
            m_nul = std::find(out, out + length, u'\0') != out + length;
        }
        else
        {
            const size_t size = size_t(m_end - m_pos);
            stop = static_cast<const unsigned char*>(std::memchr(m_pos, '\n', size));
            if ( !stop )
                stop = m_end;
            length = size_t(stop - m_pos);
            m_nul = std::memchr(m_pos, 0, length) != nullptr;
            if ( m_encoding == Ascii )
            {
                const unsigned char* const in = m_pos;
                char16_t* const out = Reserve(length);
                for ( size_t i = 0; i < length; ++i )
                    out[i] = in[i];
            }
            else
            {
                const std::u16string line = m_encoding == Ansi ? DecodeWindows1252(m_pos, length)
                                                               : DecodeNarrowText(m_pos, length);
                length = line.size();
                std::copy(line.begin(), line.end(), Reserve(length));
            }
        }
        m_unterminated = stop == m_end;
        m_pos = m_unterminated ? m_end : stop + (m_encoding == Utf16 ? 2 : 1);
        begin = m_line.data();
        end = begin + length;
        return true;
    }

    int GetNumber() const { return m_number; }
    // Tells whether UTF-16 text ends in half a unit, which is dropped.
    bool IsOdd() const { return m_odd; }
    // Tells whether the line read last ends the text without a '\n'.
    bool WasLast() const { return m_unterminated; }
    // Tells whether the line read last holds a NUL.
    bool HasNul() const { return m_nul; }

private:
    enum Encoding { Utf16, Ascii, Utf8, Ansi };

    char16_t* Reserve(size_t length)
    {
        m_line.resize(length);
        return &m_line[0];
    }

    const unsigned char* m_pos;
    const unsigned char* m_end;
    Encoding m_encoding = Ascii;
    bool m_odd = false;
    bool m_unterminated = false;
    bool m_nul = false;
    int m_number = 0;
    std::u16string m_line;
};

bool IsBlank(char16_t c)
{
    return c == ' ' || c == '\t';
}

void SkipBlanks(Pos& p, Pos end)
{
    while ( p != end && IsBlank(*p) )
        ++p;
}

bool StartsWith(Pos p, Pos end, const char* prefix)
{
    for ( ; *prefix; ++prefix, ++p )
    {
        if ( p == end || *p != char16_t(*prefix) )
            return false;
    }
    return true;
}

// Stores text as Windows stores it, in UTF-16LE with its NUL.
std::vector<unsigned char> ToStoredText(const std::u16string& text)
{
    std::vector<unsigned char> data(2 * text.size() + 2);
    unsigned char* out = data.data();
    for ( const char16_t c : text )
    {
        *out++ = static_cast<unsigned char>(c & 0xFF);
        *out++ = static_cast<unsigned char>(c >> 8);
    }
    return data;
}

// What sets each format apart, one row a format. Wine's key paths are
// escaped, end at the first bracket that no escape holds and lie below the
// root that its ";; All keys relative to" line names; an export's key paths
// are not escaped, end at the line's last bracket and begin with the root's
// name.
struct FormatRules
{
    const char* header;
    bool winePaths;
    // Wine's strings take C's escapes; an export's take only "\\" and "\"".
    bool cEscapes;
    // Wine's files hold "#time=", "#arch=", "#class=" and "#link" lines and
    // type a string as "str(7):".
    bool wineLines;
    // An export's "[-key]" and "name"=- remove what they name.
    bool removals;
    // REGEDIT4 wrote the hex data of text types in the ANSI code page, which
    // Windows converts on import.
    bool ansiHexText;
};

// The first line that is not blank names the format; false when it names
// none.
bool FindHeader(TextLines& lines, const FormatRules*& format)
{
    static const FormatRules formats[] =
    {
        // header                                 winePaths cEscapes wineLines removals ansiHexText
        { "Windows Registry Editor Version 5.00", false,    false,   false,    true,    false },
        { "REGEDIT4",                             false,    false,   false,    true,    true },
        { "WINE REGISTRY Version 2",              true,     true,    true,     false,   false },
    };

    Pos start, last;
    while ( lines.Next(start, last) )
    {
        while ( start < last && (IsBlank(*start) || *start == '\r') )
            ++start;
        while ( last > start && (IsBlank(last[-1]) || last[-1] == '\r') )
            --last;
        if ( start == last )
            continue;
        for ( const FormatRules& rules : formats )
        {
            if ( StartsWith(start, last, rules.header) && size_t(last - start) == std::strlen(rules.header) )
            {
                format = &rules;
                return true;
            }
        }
        return false;
    }
    return false;
}

// Finds an export's root key: one that is kept, one that is read past (-1),
// or none (-2).
int FindExportRoot(const std::u16string& name)
{
    static const struct
    {
        const char16_t* name;
        int root;
    } roots[] =
    {
        { u"HKEY_LOCAL_MACHINE",  RegistryTree::LocalMachine },
        { u"HKLM",                RegistryTree::LocalMachine },
        { u"HKEY_CLASSES_ROOT",   RegistryTree::ClassesRoot },
        { u"HKCR",                RegistryTree::ClassesRoot },
        { u"HKEY_CURRENT_USER",   RegistryTree::CurrentUser },
        { u"HKCU",                RegistryTree::CurrentUser },
        { u"HKEY_USERS",          -1 },
        { u"HKU",                 -1 },
        { u"HKEY_CURRENT_CONFIG", -1 },
        { u"HKCC",                -1 },
    };
    for ( const auto& root : roots )
    {
        if ( IsSameName(name, root.name) )
            return root.root;
    }
    return -2;
}

// Reads one of Wine's escapes from past its backslash: the letters C has,
// "\[", "\]", \x and up to four hex digits, and up to three octal digits.
bool ReadWineEscape(Pos& p, Pos end, char16_t& out)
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
    for ( const auto& s : simple )
    {
        if ( *p == char16_t(s.escape) )
        {
            out = s.value;
            ++p;
            return true;
        }
    }

    unsigned value = 0;
    int digits = 0;
    if ( *p == 'x' )
    {
        for ( ++p; digits < 4 && p != end && GetHexDigit(*p) >= 0; ++digits, ++p )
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

// Reads the type in hex of "hex(2):" and "str(7):" from past the
// parenthesis.
bool ReadTypeNumber(Pos& p, Pos end, uint32_t& type)
{
    type = 0;
    int digits = 0;
    for ( ; p != end && GetHexDigit(*p) >= 0; ++p, ++digits )
        type = type << 4 | uint32_t(GetHexDigit(*p));
    if ( digits == 0 || digits > 8 || !StartsWith(p, end, "):") )
        return false;
    p += 2;
    return true;
}

// Reads bytes in hex separated by commas up to the line's end, and sets
// `more` when a backslash ends it, which joins the next line to the data.
const char* ReadHexData(Pos p, Pos end, std::vector<unsigned char>& bytes, bool& more)
{
    more = false;
    for ( ;; )
    {
        SkipBlanks(p, end);
        if ( p == end )
            return nullptr;
        if ( *p == '\\' )
        {
            SkipBlanks(++p, end);
            more = p == end;
            return more ? nullptr : wxTRANSLATE("bad hex data");
        }
        int value = GetHexDigit(*p);
        if ( value < 0 )
            return wxTRANSLATE("bad hex data");
        if ( ++p != end && GetHexDigit(*p) >= 0 )
            value = value << 4 | GetHexDigit(*p++);
        bytes.push_back(static_cast<unsigned char>(value));
        SkipBlanks(p, end);
        if ( p != end && *p == ',' )
            ++p;
        else if ( p != end && *p != '\\' )
            return wxTRANSLATE("bad hex data");
    }
}

const char* CheckEndOfLine(Pos p, Pos end)
{
    SkipBlanks(p, end);
    return p == end ? nullptr : wxTRANSLATE("unexpected text after value");
}

wxString LogFileError(const wxString& file, const wxString& reason)
{
    const wxString message = wxString::Format(_("Can't read registry file '%s': %s"), file, reason);
    wxLogError("%s", message);
    return message;
}

void LogLineError(const wxString& file, int line, const char* reason)
{
    wxLogError(_("Can't read registry file '%s', line %d: %s"), file, line, wxGetTranslation(reason));
}

// The lines after the header, read into the tree. Each Read function gives
// the reason its line is refused (untranslated), or null.
class Reader
{
public:
    Reader(const FormatRules& format, TextLines& lines, const wxString& file, RegistryTree& tree)
        : m_format(format), m_lines(lines), m_file(file), m_tree(tree) {}

    void ReadLines();

private:
    bool NextLine(Pos& p, Pos& end);
    void Refuse(const char* reason);
    const char* ReadLine(Pos p, Pos end);
    const char* ReadKeyLine(Pos p, Pos end);
    std::u16string& AddName();
    const char* ReadWinePath(Pos p, Pos end);
    const char* ReadValueLine(Pos p, Pos end);
    const char* ReadData(Pos p, Pos end, RegistryValue& value);
    const char* ReadQuoted(Pos& p, Pos end, std::u16string& out);
    const char* ReadHexLines(Pos p, Pos end, RegistryValue& value);
    void PassOverHexLines(Pos p, Pos end);
    void StoreValue(RegistryValue& value);

    const FormatRules& m_format;
    TextLines& m_lines;
    const wxString& m_file;
    RegistryTree& m_tree;
    // The number of the line read last, which its errors name.
    int m_number = 0;
    // Wine's user.reg holds HKEY_CURRENT_USER, its system.reg the machine's.
    RegistryTree::Root m_wineRoot = RegistryTree::LocalMachine;
    bool m_inKey = false;
    // The values go here; it is null under a key that is not kept.
    RegistryNode* m_key = nullptr;
    // The key line being read has the first m_nameCount names. Their buffers
    // serve from line to line, because a fresh vector of names for every key
    // line costs `-l 1` on a fresh Wine prefix its bound in scripts/bench.
    std::vector<std::u16string> m_names;
    size_t m_nameCount = 0;
};

// Gives the next line without its "\r". A last line that ends in half a
// UTF-16 unit is refused with that half, so it is never given.
bool Reader::NextLine(Pos& p, Pos& end)
{
    if ( !m_lines.Next(p, end) || (m_lines.IsOdd() && m_lines.WasLast()) )
        return false;
    m_number = m_lines.GetNumber();
    if ( end > p && end[-1] == '\r' )
        --end;
    return true;
}

void Reader::Refuse(const char* reason)
{
    LogLineError(m_file, m_number, reason);
}

void Reader::ReadLines()
{
    Pos p, end;
    while ( NextLine(p, end) )
    {
        // A value's hex data may go on over the lines after its own, which
        // the value reader reads and whose errors it names itself.
        const char* const reason = m_lines.HasNul() ? wxTRANSLATE("NUL character") : ReadLine(p, end);
        if ( reason )
            Refuse(reason);
    }
    if ( m_lines.IsOdd() )
        LogLineError(m_file, m_lines.WasLast() ? m_lines.GetNumber() : m_lines.GetNumber() + 1,
                     wxTRANSLATE("incomplete UTF-16 character"));
}

const char* Reader::ReadLine(Pos p, Pos end)
{
    SkipBlanks(p, end);
    if ( p == end )
        return nullptr;
    switch ( *p )
    {
        case ';':
            if ( m_format.winePaths && !m_inKey && StartsWith(p, end, ";; All keys relative to \\\\") )
                m_wineRoot = StartsWith(p, end, ";; All keys relative to \\\\User")
                             ? RegistryTree::CurrentUser : RegistryTree::LocalMachine;
            return nullptr;
        case '#':
            return m_format.wineLines ? nullptr : wxTRANSLATE("unexpected text");
        case '[':
            return ReadKeyLine(p + 1, end);
        case '"':
        case '@':
            return ReadValueLine(p, end);
    }
    return wxTRANSLATE("unexpected text");
}

// Starts the next name of the key line's path.
std::u16string& Reader::AddName()
{
    if ( m_nameCount == m_names.size() )
        m_names.emplace_back();
    std::u16string& name = m_names[m_nameCount++];
    name.clear();
    return name;
}

// Reads the names of a Wine key path, which end at the bracket that no
// escape holds; a time stamp follows it. A "\\" separates the names.
const char* Reader::ReadWinePath(Pos p, Pos end)
{
    std::u16string* name = &AddName();
    while ( p != end )
    {
        const char16_t c = *p++;
        if ( c == ']' )
            return nullptr;
        if ( c != '\\' )
        {
            *name += c;
            continue;
        }
        if ( p == end )
            break;
        char16_t unescaped;
        if ( *p == '\\' )
        {
            ++p;
            name = &AddName();
        }
        else if ( ReadWineEscape(p, end, unescaped) )
        {
            *name += unescaped;
        }
        else
        {
            return wxTRANSLATE("bad escape sequence");
        }
    }
    return wxTRANSLATE("expected ']'");
}

// Reads a key line from past its opening bracket.
const char* Reader::ReadKeyLine(Pos p, Pos end)
{
    // A key line that fails costs the values under it too.
    m_inKey = true;
    m_key = nullptr;
    const bool remove = m_format.removals && p != end && *p == '-';
    if ( remove )
        ++p;

    m_nameCount = 0;
    int root = m_wineRoot;
    // The names below the root start at `first`.
    size_t first = 0;
    if ( m_format.winePaths )
    {
        if ( const char* reason = ReadWinePath(p, end) )
            return reason;
    }
    else
    {
        // Export key names are not escaped and may hold a ']' of their own.
        while ( end != p && end[-1] != ']' )
            --end;
        if ( end == p )
            return wxTRANSLATE("expected ']'");
        --end;
        // A single "\" separates an export's names, and the first is the root.
        Pos name = p;
        for ( Pos q = p; q <= end; ++q )
        {
            if ( q == end || *q == '\\' )
            {
                AddName().assign(name, size_t(q - name));
                name = q + 1;
            }
        }
        root = FindExportRoot(m_names[0]);
        first = 1;
        if ( root == -2 )
            return wxTRANSLATE("unknown root key");
    }

    // HKEY_CLASSES_ROOT is two keys down already.
    const size_t depth = root == RegistryTree::ClassesRoot ? 2 : 0;
    for ( size_t i = first; i < m_nameCount; ++i )
    {
        if ( m_names[i].empty() )
            return wxTRANSLATE("empty key name");
        if ( m_names[i].size() > maxKeyNameLength )
            return wxTRANSLATE("key name too long");
        if ( depth + i - first >= maxKeyDepth )
            return wxTRANSLATE("key nested too deep");
    }
    if ( root < 0 )
        return nullptr;
    if ( remove && m_nameCount == first )
        return wxTRANSLATE("cannot remove a root key");

    RegistryNode* key = &m_tree.GetRootNode(static_cast<RegistryTree::Root>(root));
    if ( remove )
    {
        for ( size_t i = first; key && i + 1 < m_nameCount; ++i )
            key = key->FindSubkey(m_names[i]);
        if ( key )
            key->RemoveSubkey(m_names[m_nameCount - 1]);
        return nullptr;
    }

    for ( size_t i = first; i < m_nameCount; ++i )
        key = &key->AddSubkey(m_names[i]);
    m_key = key;
    return nullptr;
}

// Reads a quoted text from past its opening quote, and on success leaves p
// past the closing one.
const char* Reader::ReadQuoted(Pos& p, Pos end, std::u16string& out)
{
    while ( p != end )
    {
        char16_t c = *p++;
        if ( c == '"' )
            return nullptr;
        if ( c == '\\' )
        {
            if ( p == end )
                break;
            if ( *p == '\\' || (!m_format.cEscapes && *p == '"') )
                c = *p++;
            else if ( !m_format.cEscapes || !ReadWineEscape(p, end, c) )
                return wxTRANSLATE("bad escape sequence");
        }
        out += c;
    }
    return wxTRANSLATE("unterminated string");
}

const char* Reader::ReadValueLine(Pos p, Pos end)
{
    RegistryValue value;
    if ( *p++ == '"' )
    {
        if ( const char* reason = ReadQuoted(p, end, value.name) )
            return reason;
        if ( value.name.size() > maxValueNameLength )
            return wxTRANSLATE("value name too long");
    }
    SkipBlanks(p, end);
    if ( p == end || *p != '=' )
        return wxTRANSLATE("expected '='");
    SkipBlanks(++p, end);
    if ( !m_inKey )
        return wxTRANSLATE("value outside a key");

    if ( m_format.removals && p != end && *p == '-' )
    {
        const char* const reason = CheckEndOfLine(p + 1, end);
        if ( !reason && m_key )
            m_key->RemoveValue(value.name);
        return reason;
    }
    return ReadData(p, end, value);
}

const char* Reader::ReadData(Pos p, Pos end, RegistryValue& value)
{
    const bool quoted = p != end && *p == '"';
    if ( quoted || (m_format.wineLines && StartsWith(p, end, "str(")) )
    {
        value.type = REG_SZ;
        if ( !quoted && (!ReadTypeNumber(p += 4, end, value.type) || p == end || *p != '"') )
            return wxTRANSLATE("unknown value type");
        std::u16string text;
        const char* reason = ReadQuoted(++p, end, text);
        if ( !reason )
            reason = CheckEndOfLine(p, end);
        if ( reason )
            return reason;
        value.data = ToStoredText(text);
        StoreValue(value);
        return nullptr;
    }
    if ( StartsWith(p, end, "dword:") )
    {
        uint32_t number = 0;
        int digits = 0;
        for ( p += 6; p != end && GetHexDigit(*p) >= 0; ++p, ++digits )
            number = number << 4 | uint32_t(GetHexDigit(*p));
        if ( digits == 0 || digits > 8 )
            return wxTRANSLATE("bad dword value");
        if ( const char* reason = CheckEndOfLine(p, end) )
            return reason;
        value.type = REG_DWORD;
        unsigned char bytes[4];
        for ( int i = 0; i < 4; ++i )
            bytes[i] = static_cast<unsigned char>(number >> (8 * i));
        value.data.assign(bytes, bytes + 4);
        StoreValue(value);
        return nullptr;
    }
    if ( StartsWith(p, end, "hex:") )
    {
        value.type = REG_BINARY;
        p += 4;
    }
    else if ( !StartsWith(p, end, "hex(") || !ReadTypeNumber(p += 4, end, value.type) )
    {
        return wxTRANSLATE("unknown value type");
    }
    return ReadHexLines(p, end, value);
}

// Reads the hex data from p on, and over the lines after it as long as a
// backslash ends the one before, as Wine's loader reads them. An error names
// the line it is on, so a fault on one of the later lines is logged here
// before the rest of the value's lines are passed over.
const char* Reader::ReadHexLines(Pos p, Pos end, RegistryValue& value)
{
    for ( ;; )
    {
        bool more;
        if ( const char* reason = ReadHexData(p, end, value.data, more) )
        {
            Refuse(reason);
            PassOverHexLines(p, end);
            return nullptr;
        }
        if ( !more )
            break;
        if ( !NextLine(p, end) )
            return wxTRANSLATE("unexpected end of file");
        if ( m_lines.HasNul() )
            return wxTRANSLATE("NUL character");
    }

    const uint32_t type = value.type;
    if ( m_format.ansiHexText && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)
         && !value.data.empty() )
    {
        const std::u16string text = DecodeNarrowText(value.data.data(), value.data.size());
        value.data = ToStoredText(text);
        value.data.resize(value.data.size() - 2);   // the text holds its own NUL
    }
    StoreValue(value);
    return nullptr;
}

// Passes over the lines that the value's refused data go on over, so that
// they are not read as lines of their own. A NUL ends them, and is refused.
void Reader::PassOverHexLines(Pos p, Pos end)
{
    for ( ;; )
    {
        while ( end != p && IsBlank(end[-1]) )
            --end;
        if ( end == p || end[-1] != '\\' || !NextLine(p, end) )
            return;
        if ( m_lines.HasNul() )
        {
            Refuse(wxTRANSLATE("NUL character"));
            return;
        }
    }
}

void Reader::StoreValue(RegistryValue& value)
{
    if ( m_key )
        m_key->SetValue(value.name, value.type, std::move(value.data));
}

// The file's bytes, or a pipe's to its end; errno on failure, EFBIG past the
// size we read.
int ReadWholeFile(const wxString& path, wxMemoryBuffer& bytes)
{
    wxLogNull quiet;   // wxFile logs its own failures; the error is ours to say
    wxFile file;
    errno = 0;
    if ( !file.Open(path) )
        return errno ? errno : ENOENT;
    // A pipe's size is not known up front; a file's is, and one more byte
    // tells its end.
    size_t capacity = size_t(1) << 16;
    if ( file.GetKind() == wxFILE_KIND_DISK && file.Length() > wxFileOffset(maxFileSize) )
        return EFBIG;
    if ( file.GetKind() == wxFILE_KIND_DISK && file.Length() >= 0 )
        capacity = size_t(file.Length()) + 1;
    for ( ;; )
    {
        const size_t room = capacity - bytes.GetDataLen();
        const ssize_t got = file.Read(bytes.GetAppendBuf(room), room);
        if ( got == wxInvalidOffset )
            return file.GetLastError() ? file.GetLastError() : EIO;
        bytes.UngetAppendBuf(size_t(got));
        if ( got == 0 )
            break;
        if ( bytes.GetDataLen() > maxFileSize )
            return EFBIG;
        if ( bytes.GetDataLen() == capacity )
            capacity *= 2;
    }
    return 0;
}

} // anonymous namespace

bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                       RegistryTree& out, wxString& reason)
{
    out = RegistryTree();
    if ( size > maxFileSize )
    {
        reason = LogFileError(nameForMessages, _("file too large"));
        return false;
    }
    TextLines lines(static_cast<const unsigned char*>(data), size);
    const FormatRules* format = nullptr;
    if ( !FindHeader(lines, format) )
    {
        reason = LogFileError(nameForMessages, _("not a registry file"));
        return false;
    }
    Reader(*format, lines, nameForMessages, out).ReadLines();
    return true;
}

bool LoadRegistryFile(const wxString& path, RegistryTree& out, wxString& reason)
{
    out = RegistryTree();
    wxMemoryBuffer bytes;
    const int error = ReadWholeFile(path, bytes);
    if ( error != 0 )
    {
        reason = LogFileError(path, error == EFBIG ? _("file too large") : wxSysErrorMsgStr(error));
        return false;
    }
    return ParseRegistryText(bytes.GetData(), bytes.GetDataLen(), path, out, reason);
}
