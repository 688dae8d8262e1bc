// Names compare as Windows compares them, whatever the process's locale.
#include "platform/unix/regname.h"

#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>

#include "platform/unicode.h"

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

bool IsSameName(const wxString& a, const wxString& b)
{
    return IsSameName(platform::ToUtf16(a), platform::ToUtf16(b));
}

bool WindowsOrder::operator()(const std::u16string& a, const std::u16string& b) const
{
    const size_t common = std::min(a.size(), b.size());
    for ( size_t i = 0; i < common; ++i )
    {
        if ( a[i] == b[i] )
            continue;
        const char16_t x = UpperCaseUnit(a[i]), y = UpperCaseUnit(b[i]);
        if ( x != y )
            return x < y;
    }
    return a.size() < b.size();
}

size_t NameHash::operator()(const std::u16string& name) const
{
    // The hash is FNV-1a, because std::hash has no form that ignores case.
    uint64_t hash = 14695981039346656037u;
    for ( char16_t c : name )
        hash = (hash ^ UpperCaseUnit(c)) * 1099511628211u;
    return size_t(hash);
}
