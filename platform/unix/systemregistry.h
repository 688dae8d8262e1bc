// The registry of the process, read once, on first use: the file named by
// ASIOPROBE_REGISTRY; without it, system.reg of the user's Wine prefix
// ($WINEPREFIX, else ~/.wine) as HKEY_LOCAL_MACHINE; without either, an
// empty one. A file that cannot be read leaves it empty, with one error
// line in the log.
#ifndef ASIOPROBE_PLATFORM_UNIX_SYSTEMREGISTRY_H
#define ASIOPROBE_PLATFORM_UNIX_SYSTEMREGISTRY_H

#include <memory>

#include <wx/string.h>

#include "platform/unix/regfile.h"

std::shared_ptr<const RegistryTree> GetSystemRegistry();

// The Wine prefix the registry was read from; empty when it came from
// elsewhere.
wxString GetRegistryWinePrefix();

// For tests: a registry of their own, from no prefix; or none, so that the
// next use reads the environment again.
void UseRegistry(RegistryTree tree);
void ForgetRegistry();

#endif
