// Windows paths as the catalogue checks them: on Windows through wx, on
// Linux through the Wine prefix the registry came from, if any.
#ifndef ASIOPROBE_PLATFORM_PATHS_H
#define ASIOPROBE_PLATFORM_PATHS_H

#include <wx/string.h>

namespace platform
{

// Not empty and starting with '/' or '\', or with a drive letter and ':':
// "C:asio.dll" and "\\server\share" count.
bool IsAbsolutePath(const wxString& path);

// What a path names. Only a regular file can be a driver's library: a
// FIFO or a device would block or answer whatever reads it.
enum FileKind { kNoFile, kRegularFile, kDirectory, kFifo, kDevice, kSocket };

// Found without opening the path.
FileKind GetFileKind(const wxString& path);

// GetFileKind as a process of that bitness (32 or 64) sees the path: from a
// 32-bit process on a 64-bit Windows, a 64-bit one's System32 is looked at
// without the redirection to SysWOW64 that the process itself gets.
FileKind GetFileKindInView(const wxString& path, int bits);

// True when the path names an existing regular file.
inline bool FileExists(const wxString& path)
{
    return GetFileKind(path) == kRegularFile;
}

// The Windows directory; empty where there is none.
wxString GetOSDirectory();

// For a path that names no existing file: true, with a whole log line in
// `reason`, when it is a Windows path that nothing maps to a file here at
// all (on Linux, a registry read from no Wine prefix); false when the file
// is simply missing (always on Windows).
bool WhyPathUnmapped(const wxString& path, wxString& reason);

} // namespace platform

#endif
