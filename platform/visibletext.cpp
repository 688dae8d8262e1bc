/*
 * Escapes control characters and strips a final line break, each in a string handed back to the
 * caller.
 */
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

    // The loop goes on from the first control character: "a", LF, "b" becomes "a\x0ab".
    wxString visible(text.begin(), it);
    for ( ; it != text.end(); ++it )
    {
        // No control character is above 0x9f, so two digits always hold it.
        if ( IsControl(*it) )
            visible += wxString::Format("\\x%02x", static_cast<unsigned>((*it).GetValue()));
        else
            visible += *it;
    }
    return visible;
}

wxString WithoutLineEnd(const wxString& text)
{
    // Tested first, since "\n" alone would match too and leave the "\r".
    if ( text.EndsWith("\r\n") )
        return text.substr(0, text.length() - 2);
    if ( text.EndsWith("\n") || text.EndsWith("\r") )
        return text.substr(0, text.length() - 1);
    return text;
}

} // namespace platform
