// A driver's file as a support ticket describes it: its size, when it was
// last changed, and on Windows what its version resource says.
#ifndef ASIOPROBE_PLATFORM_FILEINFO_H
#define ASIOPROBE_PLATFORM_FILEINFO_H

#include <cstdint>

#include <wx/string.h>

namespace platform
{

struct FileInfo
{
    FileInfo() : size(0) {}

    uint64_t size;
    wxString modified;   // ISO 8601 in UTC, to the second: "2026-12-19T07:07:34Z"
    // The version resource's texts of these names, empty where it has none;
    // always empty on Linux, which has no such resource to read.
    wxString fileVersion;       // "FileVersion"
    wxString productVersion;    // "ProductVersion"
    wxString productName;       // "ProductName"
    wxString companyName;       // "CompanyName"
};

// The version resource's texts that FileInfo holds, by their names there,
// in the order reports give them.
struct VersionText
{
    const char* name;
    wxString FileInfo::*field;
};

inline const VersionText kVersionTexts[] = {
    { "FileVersion", &FileInfo::fileVersion },
    { "ProductVersion", &FileInfo::productVersion },
    { "ProductName", &FileInfo::productName },
    { "CompanyName", &FileInfo::companyName },
};

// The file at `path` as the registry names it: on Linux a host path, or a
// Windows path in the Wine prefix the registry came from. It is the file
// that a process of that bitness (32 or 64) sees, as FileExistsInView
// (platform/paths.h) finds it. False, quietly, when its size and time
// cannot be read; a file without a version resource is read all the same.
bool ReadFileInfo(const wxString& path, int bits, FileInfo& info);

} // namespace platform

#endif
