// Texts as code units, where wx's converters would not serve: UTF-16 for
// registry names, UTF-8 for JSON strings, and hex digits for the child's
// protocol (app/childprotocol.h). A wxString holds UTF-32 on Linux and
// UTF-16 on Windows, and a registry name may hold a lone surrogate (one half
// of a pair without the other), which Windows allows and for which wx's
// converters refuse the whole text.
//
// Every function here treats a lone surrogate the same way: it is kept as
// the code unit it is, except in UTF-8, which cannot hold one, where that
// unit alone becomes U+FFFD.
#ifndef ASIOPROBE_PLATFORM_UNICODE_H
#define ASIOPROBE_PLATFORM_UNICODE_H

#include <string>

#include <wx/string.h>

namespace platform
{

// The text as UTF-16 code units: a character beyond the basic plane that
// the wxString holds as one unit becomes a pair.
std::u16string ToUtf16(const wxString& text);

// The text as UTF-8 for a JSON string. A pair of surrogates becomes the one
// character it stands for, also where a wxString holds its halves as two
// units.
std::string JsonText(const wxString& text);

// The text as the lower-case hex digits of its wxString's code units, a
// fixed number of digits each; empty for an empty text. Both ends of the
// child's protocol are builds for one system, so they agree on the width.
std::string HexCodeUnits(const wxString& text);
// The text back from such digits; false, with `text` as it was, when the
// digits do not make whole code units.
bool ReadHexCodeUnits(const std::string& digits, wxString& text);

// Bytes that a converter rejected, as text that shows them as they were:
// two lower-case hex digits a byte.
std::string HexBytes(const std::string& bytes);
// The bytes back from such digits; false, with `bytes` as they were, when
// the digits are not whole bytes.
bool ReadHexBytes(const std::string& digits, std::string& bytes);

} // namespace platform

#endif
