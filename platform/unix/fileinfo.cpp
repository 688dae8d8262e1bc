#include "platform/fileinfo.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/unix/paths.h"

namespace platform
{

// One process here loads the libraries of both views, and sees the paths
// of both alike.
bool ReadFileInfo(const wxString& path, int, FileInfo& info)
{
    wxString hostPath = path;
    if ( (path.empty() || path[0] != '/') && !ResolveDosPath(path, hostPath) )
        return false;
    struct stat status;
    if ( stat(hostPath.fn_str(), &status) != 0 )
        return false;

    std::tm utc;
    char modified[32];
    if ( !gmtime_r(&status.st_mtime, &utc)
         || std::strftime(modified, sizeof(modified), "%Y-%m-%dT%H:%M:%SZ", &utc) == 0 )
        return false;
    info = FileInfo();
    info.size = static_cast<uint64_t>(status.st_size);
    info.modified = modified;
    return true;
}

} // namespace platform
