// The loader that reads a registry tree from the files that hold one: the
// registry editor's exports and Wine's own files.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGFILE_H
#define ASIOPROBE_PLATFORM_UNIX_REGFILE_H

#include <cstddef>

#include <wx/string.h>

#include "platform/unix/regtree.h"

// Both read the whole file (a pipe to its end) into `out`. A file that is
// none of the three formats, that is empty or that is too large is refused:
// they return false, log one error line naming the file, leave `out` empty
// and give that line in `reason`. A line that breaks a rule costs only
// itself (a key line also costs the lines under it): it logs one error line
// naming the file and the line, and the rest is read.
bool LoadRegistryFile(const wxString& path, RegistryTree& out, wxString& reason);
bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                       RegistryTree& out, wxString& reason);
inline bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                              RegistryTree& out)
{
    wxString reason;
    return ParseRegistryText(data, size, nameForMessages, out, reason);
}

#endif
