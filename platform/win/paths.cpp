#include "platform/paths.h"

#include <wx/filefn.h>
#include <wx/utils.h>
#include <wx/msw/wrapwin.h>

#include "platform/registryview.h"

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
    if ( bits != 64 || OwnViewBits() == 64 || !wxIsPlatform64Bit() )
        return wxFileExists(path);
    // The redirection is the calling thread's, and only for as long as the
    // check takes.
    PVOID redirection = nullptr;
    const bool disabled = Wow64DisableWow64FsRedirection(&redirection) != 0;
    const bool exists = wxFileExists(path);
    if ( disabled )
        Wow64RevertWow64FsRedirection(redirection);
    return exists;
}

wxString GetOSDirectory()
{
    return wxGetOSDirectory();
}

} // namespace platform
