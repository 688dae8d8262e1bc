// The registry of the process, which every RegKey reads: one tree, loaded
// once from the file or the Wine prefix that the environment names.
#ifndef ASIOPROBE_PLATFORM_UNIX_PROCESSREGISTRY_H
#define ASIOPROBE_PLATFORM_UNIX_PROCESSREGISTRY_H

#include <memory>

#include <wx/string.h>

#include "platform/unix/regtree.h"

// Reads the registry of the process once, on first use: the file named by
// ASIOPROBE_REGISTRY; without it, system.reg of the user's Wine prefix
// ($WINEPREFIX, else ~/.wine) as HKEY_LOCAL_MACHINE; without either, it is
// empty. A file that cannot be read leaves it empty and logs one error line.
std::shared_ptr<const RegistryTree> GetSystemRegistry();

// Gives the Wine prefix the registry was read from, or nothing when it came
// from elsewhere: $WINEPREFIX, ~/.wine, or the folder of a Wine registry
// file that ASIOPROBE_REGISTRY names beside a prefix's dosdevices.
wxString GetRegistryWinePrefix();

// Tests give the process a registry of their own, read from no prefix, or
// forget it, so that the next use reads the environment again.
void UseRegistry(RegistryTree tree);
void ForgetRegistry();

#endif
