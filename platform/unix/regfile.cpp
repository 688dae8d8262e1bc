// The reader for the two file formats that hold a registry:
// the registry editor's exports ("Windows Registry Editor Version 5.00",
// "REGEDIT4") and Wine's own files ("WINE REGISTRY Version 2"). A file is
// decoded whole to UTF-16, then parsed line by line into a fresh tree that
// replaces the caller's only when every line was good.
#include "platform/unix/regfile.h"
#include "platform/unix/regname.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>

#include <wx/intl.h>
#include <wx/log.h>

namespace
{

typedef std::u16string Text;

} // anonymous namespace

// ----------------------------------------------------------------------------
// Decoding
// ----------------------------------------------------------------------------

namespace
{

const size_t maxFileSize = size_t(256) << 20;
// Enough for 1 MB of data written in hex, the most a value holds in the
// standard hive format.
const size_t maxLineLength = size_t(4) << 20;
const size_t maxKeyNameLength = 255;
const size_t maxValueNameLength = 16383;
const size_t maxKeyDepth = 512;

// Strict: overlong forms, surrogates and code points past U+10FFFF make the
// text not UTF-8.
bool DecodeUtf8(const unsigned char* data, size_t size, Text& out)
{
    out.clear();
    out.reserve(size);
    size_t i = 0;
    while ( i < size )
    {
        const unsigned char lead = data[i];
        if ( lead < 0x80 )
        {
            out += char16_t(lead);
            ++i;
            continue;
        }

        size_t length;
        unsigned char low = 0x80, high = 0xBF;
        uint32_t c;
        if ( lead >= 0xC2 && lead <= 0xDF )
        {
            length = 2;
            c = lead & 0x1F;
        }
        else if ( lead >= 0xE0 && lead <= 0xEF )
        {
            length = 3;
            c = lead & 0x0F;
            if ( lead == 0xE0 )
                low = 0xA0;
            else if ( lead == 0xED )
                high = 0x9F;
        }
        else if ( lead >= 0xF0 && lead <= 0xF4 )
        {
            length = 4;
            c = lead & 0x07;
            if ( lead == 0xF0 )
                low = 0x90;
            else if ( lead == 0xF4 )
                high = 0x8F;
        }
        else
        {
            return false;
        }
        if ( size - i < length || data[i + 1] < low || data[i + 1] > high )
            return false;
        for ( size_t k = 1; k < length; ++k )
        {
            if ( (data[i + k] & 0xC0) != 0x80 )
                return false;
            c = c << 6 | (data[i + k] & 0x3F);
        }
        if ( c < 0x10000 )
        {
            out += char16_t(c);
        }
        else
        {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return true;
}

void DecodeWindows1252(const unsigned char* data, size_t size, Text& out)
{
    // 0x80 to 0x9F; the five bytes the code page leaves undefined map to the
    // control characters of the same number, as Windows maps them.
    static const char16_t upperControls[32] =
    {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178
    };
    out.clear();
    out.reserve(size);
    for ( size_t i = 0; i < size; ++i )
    {
        const unsigned char c = data[i];
        out += c >= 0x80 && c < 0xA0 ? upperControls[c - 0x80] : char16_t(c);
    }
}

// Text that is not UTF-16 is taken as UTF-8 when it is valid UTF-8, as the
// ANSI code page otherwise.
void DecodeNarrowText(const unsigned char* data, size_t size, Text& out)
{
    if ( !DecodeUtf8(data, size, out) )
        DecodeWindows1252(data, size, out);
}

// False when a UTF-16 file ends in half a code unit; what came before it
// is decoded all the same.
bool DecodeFile(const unsigned char* data, size_t size, Text& out)
{
    if ( size >= 2 && data[0] == 0xFF && data[1] == 0xFE )
    {
        out.resize(size / 2 - 1);
        for ( size_t i = 0; i < out.size(); ++i )
            out[i] = char16_t(data[2 * i + 2] | data[2 * i + 3] << 8);
        return size % 2 == 0;
    }
    if ( size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF )
    {
        data += 3;
        size -= 3;
    }
    DecodeNarrowText(data, size, out);
    return true;
}

void AppendUtf16Le(std::vector<unsigned char>& out, const char16_t* text, size_t length)
{
    const size_t start = out.size();
    out.resize(start + 2 * length);
    unsigned char* p = out.data() + start;
    for ( size_t i = 0; i < length; ++i )
    {
        *p++ = static_cast<unsigned char>(text[i] & 0xFF);
        *p++ = static_cast<unsigned char>(text[i] >> 8);
    }
}

std::vector<unsigned char> MakeStringData(const Text& text)
{
    std::vector<unsigned char> data;
    data.reserve(text.size() * 2 + 2);
    AppendUtf16Le(data, text.data(), text.size() + 1);
    return data;
}

bool IsBlank(char16_t c)
{
    return c == ' ' || c == '\t';
}

bool StartsWith(const char16_t* p, const char16_t* end, const char* prefix)
{
    for ( ; *prefix; ++prefix, ++p )
    {
        if ( p == end || *p != char16_t(*prefix) )
            return false;
    }
    return true;
}

// ----------------------------------------------------------------------------
// Parsing
// ----------------------------------------------------------------------------

enum FileFormat { Regedit4, Regedit5, WineRegistry };

// Hives we have no use for are read, but not kept.
const int skippedRoot = -1;
const int unknownRoot = -2;

int FindExportRoot(const Text& name)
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
        while ( k < name.size() && p[k] && UpperCaseUnit(name[k]) == char16_t(p[k]) )
            ++k;
        if ( k == name.size() && !p[k] )
            return roots[i].root;
    }
    return unknownRoot;
}

} // anonymous namespace

// Kept out of the anonymous namespace: RegistryNode lets it insert under
// the keys it has already worked out.
class RegistryFileParser
{
public:
    RegistryFileParser(const Text& text, FileFormat format, RegistryTree& tree)
        : m_text(text), m_format(format), m_tree(tree)
    {
    }

    // The header has been read by then: parsing starts on the next line.
    bool Parse(size_t start, int lineNumber);

    int GetLineNumber() const { return m_lineNumber; }
    const wxString& GetError() const { return m_error; }

private:
    bool NextLine();
    bool Fail(const wxString& reason);

    bool ParseKeyLine(const char16_t* p);
    bool ParseValueLine(const char16_t* p);
    bool ParseData(const char16_t* p, uint32_t& type, std::vector<unsigned char>& data);
    bool ParseHexData(const char16_t* p, std::vector<unsigned char>& data);
    bool ReadQuoted(const char16_t*& p, char16_t close, Text& out,
                    const char* unterminated = wxTRANSLATE("unterminated string"));
    bool ReadWineEscape(const char16_t*& p, char16_t& out);
    bool ReadTypeNumber(const char16_t*& p, uint32_t& type);
    bool CheckEndOfLine(const char16_t* p);
    void ReadWineRoot(const char16_t* p);

    const Text& m_text;
    const FileFormat m_format;
    RegistryTree& m_tree;

    size_t m_next = 0;
    int m_lineNumber = 0;
    const char16_t* m_line = nullptr;
    const char16_t* m_lineEnd = nullptr;

    // Scratch space kept from line to line.
    Text m_path, m_name, m_data;
    std::vector<std::pair<size_t, size_t>> m_names;   // offset and length in m_path

    struct KeyChain
    {
        RegistryNode* root = nullptr;
        std::vector<const RegistryNode::SubkeyMap::value_type*> keys;
    };
    KeyChain m_chains[3];

    bool m_inKey = false;
    RegistryNode* m_key = nullptr;   // null inside a key that is not kept
    RegistryTree::Root m_wineRoot = RegistryTree::LocalMachine;
    wxString m_error;
};

bool RegistryFileParser::Fail(const wxString& reason)
{
    m_error = reason;
    return false;
}

// False at the end of the text, and for a line we refuse, with the reason.
bool RegistryFileParser::NextLine()
{
    if ( m_next >= m_text.size() )
        return false;
    ++m_lineNumber;
    const char16_t* const line = m_text.data() + m_next;
    const char16_t* const end = m_text.data() + m_text.size();
    const char16_t* p = line;
    for ( ; p != end; ++p )
    {
        if ( *p > '\n' )
            continue;
        if ( *p == '\n' )
            break;
        if ( *p == 0 )
            return Fail(_("NUL character"));
    }
    if ( size_t(p - line) > maxLineLength )
        return Fail(_("line too long"));
    m_line = line;
    m_lineEnd = p;
    if ( m_lineEnd > m_line && m_lineEnd[-1] == '\r' )
        --m_lineEnd;
    m_next = (p - m_text.data()) + 1;
    return true;
}

bool RegistryFileParser::Parse(size_t start, int lineNumber)
{
    m_next = start;
    m_lineNumber = lineNumber;
    while ( NextLine() )
    {
        const char16_t* p = m_line;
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
void RegistryFileParser::ReadWineRoot(const char16_t* p)
{
    if ( StartsWith(p, m_lineEnd, ";; All keys relative to \\\\User") )
        m_wineRoot = RegistryTree::CurrentUser;
    else if ( StartsWith(p, m_lineEnd, ";; All keys relative to \\\\Machine") )
        m_wineRoot = RegistryTree::LocalMachine;
}

bool RegistryFileParser::ReadWineEscape(const char16_t*& p, char16_t& out)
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

    const char16_t c = *p;
    for ( size_t i = 0; i < WXSIZEOF(simple); ++i )
    {
        if ( c == char16_t(simple[i].escape) )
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
        for ( ; digits < 4 && p != m_lineEnd && GetHexDigit(*p) >= 0; ++digits, ++p )
            value = value << 4 | unsigned(GetHexDigit(*p));
    }
    else
    {
        for ( ; digits < 3 && p != m_lineEnd && *p >= '0' && *p <= '7'; ++digits, ++p )
            value = value << 3 | unsigned(*p - '0');
    }
    out = char16_t(value);
    return digits > 0;
}

// p is past the opening quote; on success it is past the closing one.
bool RegistryFileParser::ReadQuoted(const char16_t*& p, char16_t close, Text& out,
                        const char* unterminated)
{
    out.clear();
    while ( p != m_lineEnd )
    {
        const char16_t* const run = p;
        while ( p != m_lineEnd && *p != close && *p != '\\' )
            ++p;
        out.append(run, p);
        if ( p == m_lineEnd )
            break;
        if ( *p++ == close )
            return true;
        if ( p == m_lineEnd )
            break;
        if ( m_format == WineRegistry )
        {
            char16_t unit;
            if ( !ReadWineEscape(p, unit) )
                return Fail(_("bad escape sequence"));
            out += unit;
        }
        else if ( *p == '\\' || *p == '"' )
        {
            out += *p++;
        }
        else
        {
            return Fail(_("bad escape sequence"));
        }
    }
    return Fail(wxGetTranslation(unterminated));
}

bool RegistryFileParser::CheckEndOfLine(const char16_t* p)
{
    while ( p != m_lineEnd && IsBlank(*p) )
        ++p;
    return p == m_lineEnd || Fail(_("unexpected text after value"));
}

bool RegistryFileParser::ParseKeyLine(const char16_t* p)
{
    const bool remove = m_format != WineRegistry && p != m_lineEnd && *p == '-';
    if ( remove )
        ++p;

    Text& path = m_path;
    path.clear();
    if ( m_format == WineRegistry )
    {
        // Wine escapes key names and follows them with a time stamp.
        if ( !ReadQuoted(p, ']', path, wxTRANSLATE("expected ']'")) )
            return false;
    }
    else
    {
        // Export key names are not escaped and may hold a ']' of their own.
        const char16_t* close = m_lineEnd;
        while ( close != p && close[-1] != ']' )
            --close;
        if ( close == p )
            return Fail(_("expected ']'"));
        path.assign(p, close - 1);
    }

    std::vector<std::pair<size_t, size_t>>& names = m_names;
    names.clear();
    int root = m_wineRoot;
    size_t start = 0;
    if ( m_format != WineRegistry )
    {
        start = path.find(u'\\');
        root = FindExportRoot(path.substr(0, start));
        if ( root == unknownRoot )
            return Fail(_("unknown root key"));
        start = start == Text::npos ? path.size() + 1 : start + 1;
    }
    const size_t baseDepth = root == RegistryTree::ClassesRoot ? 2 : 0;
    while ( start <= path.size() )
    {
        size_t end = path.find(u'\\', start);
        if ( end == Text::npos )
            end = path.size();
        if ( end == start )
            return Fail(_("empty key name"));
        if ( end - start > maxKeyNameLength )
            return Fail(_("key name too long"));
        if ( baseDepth + names.size() >= maxKeyDepth )
            return Fail(_("key nested too deep"));
        names.push_back(std::make_pair(start, end - start));
        start = end + 1;
    }

    m_inKey = true;
    m_key = nullptr;
    if ( root == skippedRoot )
        return true;

    if ( remove )
    {
        if ( names.empty() )
            return Fail(_("cannot remove a root key"));
        RegistryNode* node = &m_tree.GetRootNode(static_cast<RegistryTree::Root>(root));
        for ( size_t i = 0; node && i < names.size(); ++i )
        {
            const wxString name = MakeString(path.data() + names[i].first, names[i].second);
            if ( i + 1 < names.size() )
                node = node->FindSubkey(name);
            else
                node->RemoveSubkey(name);
        }
        // Any key on the chains may be gone.
        for ( KeyChain& chain : m_chains )
            chain = KeyChain();
        return true;
    }

    // Key lines mostly follow one another down the same few paths: the
    // keys the last line walked through are taken again without looking
    // them up.
    KeyChain& chain = m_chains[root];
    if ( !chain.root )
        chain.root = &m_tree.GetRootNode(static_cast<RegistryTree::Root>(root));
    RegistryNode* node = chain.root;
    for ( size_t i = 0; i < names.size(); ++i )
    {
        const char16_t* name = path.data() + names[i].first;
        const size_t length = names[i].second;
        if ( i < chain.keys.size() && IsSameName(chain.keys[i]->first, name, length) )
        {
            node = chain.keys[i]->second.get();
            continue;
        }
        chain.keys.resize(i);
        const auto& entry = node->AddSubkeyAt(MakeUpperCase(name, length), Text(name, length));
        node = entry.second.get();
        chain.keys.push_back(&entry);
    }
    chain.keys.resize(names.size());
    m_key = node;
    return true;
}

bool RegistryFileParser::ParseValueLine(const char16_t* p)
{
    Text& name = m_name;
    name.clear();
    if ( *p++ == '"' )
    {
        if ( !ReadQuoted(p, '"', name) )
            return false;
        if ( name.size() > maxValueNameLength )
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
            m_key->RemoveValue(MakeString(name.data(), name.size()));
        return true;
    }

    uint32_t type;
    std::vector<unsigned char> data;
    if ( !ParseData(p, type, data) )
        return false;
    if ( m_key )
        m_key->SetValueAt(MakeUpperCase(name.data(), name.size()), name, type, std::move(data));
    return true;
}

// "hex(2)" and "str(7)": the number is in hex.
bool RegistryFileParser::ReadTypeNumber(const char16_t*& p, uint32_t& type)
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

bool RegistryFileParser::ParseData(const char16_t* p, uint32_t& type, std::vector<unsigned char>& data)
{
    Text& text = m_data;
    if ( p != m_lineEnd && *p == '"' )
    {
        ++p;
        type = REG_SZ;
        if ( !ReadQuoted(p, '"', text) || !CheckEndOfLine(p) )
            return false;
        data = MakeStringData(text);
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
        data = MakeStringData(text);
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
            data.push_back(static_cast<unsigned char>(value >> (8 * i)));
        return CheckEndOfLine(p);
    }
    if ( StartsWith(p, m_lineEnd, "hex:") )
    {
        type = REG_BINARY;
        return ParseHexData(p + 4, data);
    }
    if ( StartsWith(p, m_lineEnd, "hex(") )
    {
        p += 4;
        if ( !ReadTypeNumber(p, type) )
            return Fail(_("unknown value type"));
        if ( !ParseHexData(p, data) )
            return false;
        // REGEDIT4 wrote text of these types in the ANSI code page; Windows
        // converts it on import.
        if ( m_format == Regedit4 && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) )
        {
            DecodeNarrowText(data.data(), data.size(), text);
            data.clear();
            AppendUtf16Le(data, text.data(), text.size());
        }
        return true;
    }
    return Fail(_("unknown value type"));
}

// Bytes in hex separated by commas; a line ending in a backslash goes on
// with the next one.
bool RegistryFileParser::ParseHexData(const char16_t* p, std::vector<unsigned char>& data)
{
    size_t length = m_lineEnd - p;
    for ( ;; )
    {
        while ( p != m_lineEnd && IsBlank(*p) )
            ++p;
        if ( p == m_lineEnd )
            return true;
        if ( *p == '\\' )
        {
            const char16_t* rest = p + 1;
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
        data.push_back(static_cast<unsigned char>(value));

        while ( p != m_lineEnd && IsBlank(*p) )
            ++p;
        if ( p != m_lineEnd && *p == ',' )
            ++p;
        else if ( p != m_lineEnd && *p != '\\' )
            return Fail(_("bad hex data"));
    }
}

namespace
{

bool FindHeader(const Text& text, FileFormat& format, size_t& next, int& lineNumber)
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

    size_t start = 0;
    lineNumber = 0;
    while ( start < text.size() )
    {
        size_t end = text.find(u'\n', start);
        if ( end == Text::npos )
            end = text.size();
        ++lineNumber;
        next = end + 1;

        size_t first = start, last = end;
        while ( first < last && (IsBlank(text[first]) || text[first] == '\r') )
            ++first;
        while ( last > first && (IsBlank(text[last - 1]) || text[last - 1] == '\r') )
            --last;
        if ( first < last )
        {
            for ( size_t i = 0; i < WXSIZEOF(headers); ++i )
            {
                const char* h = headers[i].header;
                size_t k = 0;
                while ( first + k < last && h[k] && text[first + k] == char16_t(h[k]) )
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

// errno on failure; EFBIG past the size we read.
int ReadWholeFile(const wxString& path, std::vector<unsigned char>& bytes)
{
    const int fd = open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if ( fd < 0 )
        return errno;

    int error = 0;
    struct stat info;
    if ( fstat(fd, &info) != 0 )
        error = errno;
    else if ( S_ISDIR(info.st_mode) )
        error = EISDIR;
    else if ( info.st_size > off_t(maxFileSize) )
        error = EFBIG;
    else
        bytes.reserve(static_cast<size_t>(info.st_size));

    unsigned char buffer[65536];
    while ( error == 0 )
    {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if ( got < 0 && errno == EINTR )
            continue;
        if ( got < 0 )
            error = errno;
        else if ( got == 0 )
            break;
        else if ( bytes.size() + size_t(got) > maxFileSize )
            error = EFBIG;
        else
            bytes.insert(bytes.end(), buffer, buffer + got);
    }
    close(fd);
    return error;
}

} // anonymous namespace

bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                       RegistryTree& out)
{
    out = RegistryTree();
    if ( size > maxFileSize )
    {
        LogFileError(nameForMessages, _("file too large"));
        return false;
    }

    Text text;
    const bool complete = DecodeFile(static_cast<const unsigned char*>(data), size, text);
    FileFormat format;
    size_t start;
    int headerLine;
    if ( !FindHeader(text, format, start, headerLine) )
    {
        LogFileError(nameForMessages, _("not a registry file"));
        return false;
    }

    if ( !complete )
    {
        const int lastLine = 1 + int(std::count(text.begin(), text.end(), u'\n'));
        LogLineError(nameForMessages, lastLine, _("incomplete UTF-16 character"));
        return false;
    }

    RegistryTree tree;
    RegistryFileParser parser(text, format, tree);
    if ( !parser.Parse(start, headerLine) )
    {
        LogLineError(nameForMessages, parser.GetLineNumber(), parser.GetError());
        return false;
    }
    out = std::move(tree);
    return true;
}

bool LoadRegistryFile(const wxString& path, RegistryTree& out)
{
    out = RegistryTree();
    std::vector<unsigned char> bytes;
    const int error = ReadWholeFile(path, bytes);
    if ( error != 0 )
    {
        LogFileError(path, error == EFBIG ? _("file too large") : wxSysErrorMsgStr(error));
        return false;
    }
    return ParseRegistryText(bytes.data(), bytes.size(), path, out);
}
