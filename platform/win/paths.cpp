#include "platform/paths.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include "platform/win/redirection.h"

namespace platform
{

bool IsAbsolutePath(const wxString& path)
{
    return wxIsAbsolutePath(path);
}

bool FileExists(const wxString& path)
{
    return wxFileExists(path);
}

bool FileExistsInView(const wxString& path, int bits)
{
    RedirectionOff redirection(bits);
    return wxFileExists(path);
}

wxString GetOSDirectory()
{
    return wxGetOSDirectory();
}

} // namespace platform
