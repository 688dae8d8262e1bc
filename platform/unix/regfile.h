// Reading a registry from a file: a registry editor export (.reg) or a
// Wine prefix's own registry file.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGFILE_H
#define ASIOPROBE_PLATFORM_UNIX_REGFILE_H

#include <cstddef>

#include <wx/string.h>

#include "platform/unix/regtree.h"

// Both fail with one error line in the log naming the file (and the line
// when the text is at fault), and leave `out` empty.
bool LoadRegistryFile(const wxString& path, RegistryTree& out);
bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                       RegistryTree& out);

#endif
