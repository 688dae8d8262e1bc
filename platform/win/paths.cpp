#include "platform/paths.h"

#include <wx/filefn.h>
#include <wx/utils.h>
#include <wx/msw/wrapwin.h>

#include "platform/win/redirection.h"

namespace platform
{

bool IsAbsolutePath(const wxString& path)
{
    return wxIsAbsolutePath(path);
}

namespace
{

// The names that Windows takes for its devices in any folder, with any
// extension: "C:\drivers\NUL.dll" is the null device.
static const char* const kDeviceNames[] = {
    "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$",
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
    "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool NamesDevice(const wxString& path)
{
    // "\\.\PIPE\name", "\\.\COM1": the device namespace.
    if ( path.length() >= 4 && (path[0] == '\\' || path[0] == '/')
         && (path[1] == '\\' || path[1] == '/') && path[2] == '.'
         && (path[3] == '\\' || path[3] == '/') )
        return true;
    const size_t slash = path.find_last_of("\\/:");
    wxString name = slash == wxString::npos ? path : path.substr(slash + 1);
    name = name.BeforeFirst('.').Strip(wxString::trailing).Upper();
    for ( const char* device : kDeviceNames )
        if ( name == device )
            return true;
    return false;
}

// GetFileAttributes reads the folder's entry and opens nothing.
FileKind KindOf(const wxString& path)
{
    if ( NamesDevice(path) )
        return kDevice;
    const DWORD attributes = GetFileAttributesW(path.wc_str());
    if ( attributes == INVALID_FILE_ATTRIBUTES )
        return kNoFile;
    if ( attributes & FILE_ATTRIBUTE_DIRECTORY )
        return kDirectory;
    if ( attributes & FILE_ATTRIBUTE_DEVICE )
        return kDevice;
    return kRegularFile;
}

} // anonymous namespace

FileKind GetFileKind(const wxString& path)
{
    return KindOf(path);
}

FileKind GetFileKindInView(const wxString& path, int bits)
{
    // The redirection is the calling thread's, and only for as long as the
    // check takes.
    RedirectionOff redirection(bits);
    return KindOf(path);
}

wxString GetOSDirectory()
{
    return wxGetOSDirectory();
}

} // namespace platform
