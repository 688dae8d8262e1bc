// Registry names and text as Windows keeps them: UTF-16, compared after
// upper-casing each code unit.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGNAME_H
#define ASIOPROBE_PLATFORM_UNIX_REGNAME_H

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// One UTF-16 code unit upper-cased as Windows does it, over the whole basic
// plane whatever the process's locale.
char16_t UpperCaseUnit(char16_t c);

void AppendUtf16(std::u16string& out, const wxString& text);

// Lone surrogates, which Windows lets names and data hold, are kept.
wxString MakeString(const char16_t* text, size_t length);

// The value of a hex digit in either case, -1 for any other character:
// for registry files and for the class ids they name.
int GetHexDigit(char32_t c);

// Whether the name is the one whose upper case is `key`.
bool IsSameName(const std::u16string& key, const char16_t* name, size_t length);

std::u16string MakeUpperCase(const char16_t* text, size_t length);

// The form in which Windows orders and matches key and value names: each
// UTF-16 code unit upper-cased, compared as numbers.
std::u16string MakeNameKey(const wxString& name);

// The data as the registry reads text: UTF-16LE code units up to the first
// NUL, whatever the value's type.
wxString ReadTextData(const std::vector<unsigned char>& data);

#endif
