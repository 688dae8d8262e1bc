#include "platform/keyname.h"

#include <wx/msw/wrapwin.h>

namespace platform
{

bool IsSameKeyName(const wxString& a, const wxString& b)
{
    // The registry's own comparison: ordinal, upper-cased by the system's
    // table, not by the C library's locale.
    return CompareStringOrdinal(a.wc_str(), static_cast<int>(a.length()), b.wc_str(),
                                static_cast<int>(b.length()), TRUE) == CSTR_EQUAL;
}

} // namespace platform
