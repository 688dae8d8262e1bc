// Registry names and text: Windows' case folding and UTF-16.
#include "platform/unix/regname.h"

#include <locale.h>

#include <cwctype>
#include <vector>

namespace
{

char16_t UpperCaseBeyondAscii(char16_t c)
{
    if ( c >= 0xD800 && c <= 0xDFFF )
        return c;
    // The process's own locale may be "C", which upper-cases ASCII only;
    // Windows upper-cases the whole of the basic plane.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if ( !unicode )
        return c;
    const wint_t upper = towupper_l(c, unicode);
    return upper < 0x10000 ? char16_t(upper) : c;
}

} // anonymous namespace

char16_t UpperCaseUnit(char16_t c)
{
    if ( c < 0x80 )
        return c >= 'a' && c <= 'z' ? char16_t(c - 'a' + 'A') : c;
    return UpperCaseBeyondAscii(c);
}

void AppendUtf16(std::u16string& out, const wxString& text)
{
    const wchar_t* const units = text.wc_str();
    const size_t length = text.length();
    out.reserve(out.size() + length);
    for ( size_t i = 0; i < length; ++i )
    {
        const uint32_t c = static_cast<uint32_t>(units[i]);
        if ( c < 0x10000 )
        {
            out += char16_t(c);
        }
        else
        {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
}

// Lone surrogates, which Windows lets names and data hold, are kept as they
// are.
wxString MakeString(const char16_t* text, size_t length)
{
    // Names and most data fit the buffer on the stack: the string is then
    // the only allocation.
    wchar_t small[256];
    std::vector<wchar_t> large;
    wchar_t* out = small;
    if ( length > WXSIZEOF(small) )
    {
        large.resize(length);
        out = large.data();
    }

    size_t n = 0;
    for ( size_t i = 0; i < length; ++i )
    {
        const char16_t c = text[i];
        if ( c >= 0xD800 && c < 0xDC00 && i + 1 < length
             && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF )
        {
            out[n++] = wchar_t(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        }
        else
        {
            out[n++] = wchar_t(c);
        }
    }
    return wxString(out, n);
}

int GetHexDigit(char32_t c)
{
    if ( c >= '0' && c <= '9' )
        return int(c - '0');
    if ( c >= 'a' && c <= 'f' )
        return int(c - 'a' + 10);
    if ( c >= 'A' && c <= 'F' )
        return int(c - 'A' + 10);
    return -1;
}

// Whether the name is the one whose upper case is `key`.
bool IsSameName(const std::u16string& key, const char16_t* name, size_t length)
{
    if ( key.size() != length )
        return false;
    for ( size_t i = 0; i < length; ++i )
    {
        if ( key[i] != UpperCaseUnit(name[i]) )
            return false;
    }
    return true;
}

std::u16string MakeUpperCase(const char16_t* text, size_t length)
{
    std::u16string upper(text, length);
    for ( char16_t& c : upper )
        c = UpperCaseUnit(c);
    return upper;
}

std::u16string MakeNameKey(const wxString& name)
{
    std::u16string key;
    AppendUtf16(key, name);
    for ( char16_t& c : key )
        c = UpperCaseUnit(c);
    return key;
}

wxString ReadTextData(const std::vector<unsigned char>& data)
{
    const size_t units = data.size() / 2;
    size_t length = 0;
    while ( length < units && (data[2 * length] | data[2 * length + 1]) != 0 )
        ++length;
    std::u16string text(length, u'\0');
    for ( size_t i = 0; i < length; ++i )
        text[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    return MakeString(text.data(), text.size());
}
