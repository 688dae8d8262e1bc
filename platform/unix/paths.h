// Drive paths of the Wine prefix the registry came from, as host paths.
#ifndef ASIOPROBE_PLATFORM_UNIX_PATHS_H
#define ASIOPROBE_PLATFORM_UNIX_PATHS_H

#include <wx/string.h>

namespace platform
{

// "C:\windows\system32\x.dll" to the host path of that file through the
// prefix's dosdevices links, each name matched as Wine matches it: exact
// first, then without regard to case. False when the registry came from no
// prefix, or when the drive or any name on the way does not exist.
bool ResolveDosPath(const wxString& dosPath, wxString& hostPath);

// True when the host path names an existing regular file.
bool IsRegularFile(const wxString& path);

} // namespace platform

#endif
