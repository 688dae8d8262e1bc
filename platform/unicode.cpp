/*
 * Converts text between wxString and UTF-16, UTF-8 or lower-case hex digits, one code unit or byte
 * at a time, so that a lone surrogate never makes a whole text fail. JsonText settles what each
 * unit stands for before AppendUtf8 encodes it. The two hex writers have matching readers built on
 * HexDigit, which check the length first and hand over a result only once every digit has been
 * read.
 */
#include "platform/unicode.h"

#include <cstdint>

namespace platform
{

namespace
{

const size_t kUnitDigits = 2 * sizeof(wchar_t);

// Does no checking of its own: `c` must be neither a surrogate nor above 0x10FFFF, which JsonText
// ensures. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(uint32_t c, std::string& out)
{
    if ( c < 0x80 )
    {
        out += static_cast<char>(c);
    }
    else if ( c < 0x800 )
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if ( c < 0x10000 )
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Upper-case digits give -1 too, so the readers accept just what the writers here produce.
int HexDigit(char c)
{
    if ( c >= '0' && c <= '9' )
        return c - '0';
    if ( c >= 'a' && c <= 'f' )
        return c - 'a' + 10;
    return -1;
}

} // anonymous namespace

std::u16string ToUtf16(const wxString& text)
{
    std::u16string out;
    out.reserve(text.length());
    for ( wxString::const_iterator it = text.begin(); it != text.end(); ++it )
    {
        const uint32_t c = (*it).GetValue();
        if ( c < 0x10000 )
        {
            out += char16_t(c);
        }
        else
        {
            // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten,
            // 0x200, give DE00.
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// Quotes, backslashes and control characters pass through unescaped.
std::string JsonText(const wxString& text)
{
    std::string out;
    const wchar_t* wide = text.wc_str();
    const size_t length = text.length();
    out.reserve(length);
    for ( size_t i = 0; i < length; ++i )
    {
        uint32_t c = static_cast<uint32_t>(wide[i]);
        // A high surrogate in last place has no partner to read, so it stays as it is and becomes
        // U+FFFD below.
        if ( c >= 0xD800 && c < 0xDC00 && i + 1 < length )
        {
            const uint32_t low = static_cast<uint32_t>(wide[i + 1]);
            if ( low >= 0xDC00 && low < 0xE000 )
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                // The low half is used up here; without this step it would come round again as a
                // lone surrogate.
                ++i;
            }
        }
        // A unit beyond Unicode, which only 32-bit wide text can hold, is
        // no character either.
        if ( (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF )
            c = 0xFFFD;
        AppendUtf8(c, out);
    }
    return out;
}

std::string HexCodeUnits(const wxString& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.length() * kUnitDigits);
    for ( wxString::const_iterator it = text.begin(); it != text.end(); ++it )
    {
        const unsigned long unit = static_cast<unsigned long>(static_cast<wchar_t>(*it));
        // Highest digit first, with leading zeros: 'A' is 00000041 where wchar_t has four bytes,
        // 0041 where it has two.
        for ( size_t shift = 4 * kUnitDigits; shift > 0; shift -= 4 )
            out += digits[(unit >> (shift - 4)) & 0xF];
    }
    return out;
}

bool ReadHexCodeUnits(const std::string& digits, wxString& text)
{
    if ( digits.size() % kUnitDigits != 0 )
        return false;
    std::wstring wide;
    wide.reserve(digits.size() / kUnitDigits);
    for ( size_t i = 0; i < digits.size(); i += kUnitDigits )
    {
        unsigned long unit = 0;
        for ( size_t j = 0; j < kUnitDigits; ++j )
        {
            const int digit = HexDigit(digits[i + j]);
            if ( digit < 0 )
                return false;
            unit = unit << 4 | unsigned(digit);
        }
        wide += static_cast<wchar_t>(unit);
    }
    text = wxString(wide);
    return true;
}

std::string HexBytes(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    // Unsigned, since a negative char would index outside `digits`.
    for ( unsigned char byte : bytes )
    {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

bool ReadHexBytes(const std::string& digits, std::string& bytes)
{
    if ( digits.size() % 2 != 0 )
        return false;
    std::string read;
    read.reserve(digits.size() / 2);
    for ( size_t i = 0; i < digits.size(); i += 2 )
    {
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if ( high < 0 || low < 0 )
            return false;
        read += static_cast<char>(high << 4 | low);
    }
    bytes = read;
    return true;
}

} // namespace platform
