// Registry key names compared as the registry compares them: without regard
// to case over the whole basic plane, whatever the process's locale.
#ifndef ASIOPROBE_PLATFORM_KEYNAME_H
#define ASIOPROBE_PLATFORM_KEYNAME_H

#include <wx/string.h>

namespace platform
{

bool IsSameKeyName(const wxString& a, const wxString& b);

} // namespace platform

#endif
