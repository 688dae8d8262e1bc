#include "platform/visibletext.h"

namespace platform
{

namespace
{

bool IsControl(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    return (code < 0x20 && code != '\t') || (code >= 0x7f && code <= 0x9f);
}

} // anonymous namespace

wxString VisibleText(const wxString& text)
{
    wxString::const_iterator it = text.begin();
    while ( it != text.end() && !IsControl(*it) )
        ++it;
    if ( it == text.end() )
        return text;

    wxString visible(text.begin(), it);
    for ( ; it != text.end(); ++it )
    {
        if ( IsControl(*it) )
            visible += wxString::Format("\\x%02x", static_cast<unsigned>((*it).GetValue()));
        else
            visible += *it;
    }
    return visible;
}

wxString WithoutLineEnd(const wxString& text)
{
    // The last units are looked at one by one, not with EndsWith: glibc's
    // vector wmemcmp reads past the end of a short text, which valgrind
    // reports as an error in every driver's message.
    size_t length = text.length();
    if ( length > 0 && text[length - 1] == '\n' )
        --length;
    if ( length > 0 && text[length - 1] == '\r' )
        --length;
    return text.substr(0, length);
}

} // namespace platform
