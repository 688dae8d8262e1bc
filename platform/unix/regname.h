// Registry names as Windows compares them: each UTF-16 code unit upper-cased
// over the whole basic plane, whatever the process's locale.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGNAME_H
#define ASIOPROBE_PLATFORM_UNIX_REGNAME_H

#include <cstddef>
#include <string>
#include <string_view>

#include <wx/string.h>

// Upper-cases one UTF-16 code unit as Windows does. ASCII is upper-cased
// inline, and IsSameName below with it, because names are hashed and
// compared a code unit at a time as the tree is built. Without them, `-l 1`
// on a fresh Wine prefix took 6.56x and 6.57x of its 5x bound in
// scripts/bench, and at 10,000 drivers 6.45x and 6.48x of its 6x bound.
char16_t UpperCaseBeyondAscii(char16_t c);
inline char16_t UpperCaseUnit(char16_t c)
{
    if ( c < 0x80 )
        return c >= 'a' && c <= 'z' ? char16_t(c - 'a' + 'A') : c;
    return UpperCaseBeyondAscii(c);
}

// Whether Windows takes the two for the same name.
bool IsSameName(const wxString& a, const wxString& b);
inline bool IsSameName(std::u16string_view a, std::u16string_view b)
{
    if ( a.size() != b.size() )
        return false;
    for ( size_t i = 0; i < a.size(); ++i )
    {
        if ( a[i] != b[i] && UpperCaseUnit(a[i]) != UpperCaseUnit(b[i]) )
            return false;
    }
    return true;
}

// Orders names as Windows does, comparing upper-cased code units as numbers.
struct WindowsOrder
{
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

// The hash ignores case, because Windows finds a name whatever its case.
struct NameHash
{
    size_t operator()(const std::u16string& name) const;
};

#endif
