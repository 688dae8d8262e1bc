// Paths on Linux: a path beginning with "/" is a host path, drive paths
// exist only in the Wine prefix the registry was read from, and anything
// else (relative paths, "\\server\share") names no file here.
#include "platform/paths.h"
#include "platform/unix/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <wx/intl.h>

#include "platform/unix/processregistry.h"
#include "platform/unix/regname.h"

namespace
{

bool IsDriveLetter(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDrivePath(const wxString& path)
{
    return path.length() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

bool PathExists(const wxString& hostPath)
{
    struct stat info;
    return stat(hostPath.fn_str(), &info) == 0;
}

// Windows reads both slashes as separators, drops "." and empty names, and
// takes ".." back one name but never above the drive.
std::vector<wxString> SplitDosPath(const wxString& path)
{
    std::vector<wxString> names;
    wxString name;
    for ( size_t i = 0; i <= path.length(); ++i )
    {
        if ( i < path.length() && path[i] != '\\' && path[i] != '/' )
        {
            name += path[i];
            continue;
        }
        if ( name == ".." )
        {
            if ( !names.empty() )
                names.pop_back();
        }
        else if ( !name.empty() && name != "." )
        {
            names.push_back(name);
        }
        name.clear();
    }
    return names;
}

// Finds the entry of the directory that names the same file for Wine.
bool FindEntry(const wxString& directory, const wxString& name, wxString& found)
{
    if ( PathExists(directory + "/" + name) )
    {
        found = name;
        return true;
    }

    DIR* dir = opendir(directory.fn_str());
    if ( !dir )
        return false;
    bool matched = false;
    while ( const dirent* entry = readdir(dir) )
    {
        const wxString entryName(entry->d_name, *wxConvFileName);
        if ( !entryName.empty() && IsSameName(entryName, name) )
        {
            found = entryName;
            matched = true;
            break;
        }
    }
    closedir(dir);
    return matched;
}

} // anonymous namespace

namespace platform
{

bool ResolveDosPath(const wxString& dosPath, wxString& hostPath)
{
    const wxString prefix = GetRegistryWinePrefix();
    if ( prefix.empty() || !IsDrivePath(dosPath) )
        return false;

    wxString path = prefix + "/dosdevices/" + wxString(dosPath[0]).Lower() + ":";
    if ( !PathExists(path) )
        return false;

    // "C:asio.dll" is relative to the drive's current directory, which for
    // a process of its own is the root.
    const std::vector<wxString> names = SplitDosPath(dosPath.substr(2));
    for ( size_t i = 0; i < names.size(); ++i )
    {
        wxString found;
        if ( !FindEntry(path, names[i], found) )
            return false;
        path << "/" << found;
    }
    hostPath = path;
    return true;
}

bool IsAbsolutePath(const wxString& path)
{
    if ( path.empty() )
        return false;
    return path[0] == '/' || path[0] == '\\' || IsDrivePath(path);
}

FileKind GetFileKind(const wxString& path)
{
    struct stat info;
    wxString hostPath;
    const bool found = !path.empty() && path[0] == '/' ? stat(path.fn_str(), &info) == 0
        : ResolveDosPath(path, hostPath) && stat(hostPath.fn_str(), &info) == 0;
    if ( !found )
        return kNoFile;
    if ( S_ISREG(info.st_mode) )
        return kRegularFile;
    if ( S_ISDIR(info.st_mode) )
        return kDirectory;
    if ( S_ISFIFO(info.st_mode) )
        return kFifo;
    if ( S_ISSOCK(info.st_mode) )
        return kSocket;
    return kDevice;
}

// One process here loads the libraries of both views, so it sees the paths
// of both alike.
FileKind GetFileKindInView(const wxString& path, int)
{
    return GetFileKind(path);
}

bool WhyPathUnmapped(const wxString& path, wxString& reason)
{
    // "\\server\share" maps to nothing even in a prefix.
    const bool windowsPath = IsDrivePath(path)
        || (!path.empty() && path[0] == '\\' && !path.StartsWith("\\\\"));
    if ( !windowsPath || !GetRegistryWinePrefix().empty() )
        return false;
    reason = wxString::Format(wxGetTranslation("No Wine prefix maps the Windows path %s: name a"
                                               " prefix's system.reg in ASIOPROBE_REGISTRY, or"
                                               " set WINEPREFIX instead."), path);
    return true;
}

bool IsRegularFile(const wxString& path)
{
    struct stat info;
    return stat(path.fn_str(), &info) == 0 && S_ISREG(info.st_mode);
}

wxString GetOSDirectory()
{
    return GetRegistryWinePrefix().empty() ? wxString() : wxString("C:\\windows");
}

} // namespace platform
