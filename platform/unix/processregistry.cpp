// The registry of the process: the tree every RegKey reads, loaded once
// from the file or the Wine prefix that the environment names.
#include "platform/unix/processregistry.h"

#include <cstdio>
#include <cstring>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "platform/registry.h"
#include "platform/unix/paths.h"
#include "platform/unix/regfile.h"

namespace
{

struct SystemRegistry
{
    std::shared_ptr<const RegistryTree> tree;
    wxString winePrefix;
    // The file is the one that ASIOPROBE_REGISTRY names.
    wxString file;
    // The error says why the registry named could not be read.
    wxString error;
};

// The state is never destroyed: the tree is memory that the process gives
// back as it ends, and it stays reachable from here.
SystemRegistry& GetState()
{
    static SystemRegistry* state = new SystemRegistry;
    return *state;
}

// The prefix that holds `path` when that is a Wine registry file (its first
// line says so) beside the prefix's dosdevices; else empty. A pipe lies in
// no prefix, and is never opened a second time.
wxString PrefixOfRegistryFile(const wxString& path)
{
    if ( !platform::IsRegularFile(path) )
        return wxString();
    wxFileName name(path);
    name.MakeAbsolute();
    const wxString folder = name.GetPath();
    if ( !wxDirExists(folder + "/dosdevices") )
        return wxString();
    static const char kHeader[] = "WINE REGISTRY Version 2";
    char start[sizeof(kHeader) - 1] = {};
    std::FILE* file = std::fopen(path.fn_str(), "rb");
    if ( !file )
        return wxString();
    const size_t count = std::fread(start, 1, sizeof(start), file);
    std::fclose(file);
    if ( count != sizeof(start) || std::memcmp(start, kHeader, sizeof(start)) != 0 )
        return wxString();
    return folder;
}

void LoadSystemRegistry(SystemRegistry& state)
{
    // The file's errors are the user's to see, even when the call that
    // happens to read it first runs with logging off.
    const bool wasLogging = wxLog::EnableLogging(true);

    std::shared_ptr<RegistryTree> tree = std::make_shared<RegistryTree>();
    wxString path, prefix;
    if ( wxGetEnv("ASIOPROBE_REGISTRY", &path) && !path.empty() )
    {
        state.file = path;
        // A prefix's own system.reg maps drive paths as WINEPREFIX does.
        if ( LoadRegistryFile(path, *tree, state.error) )
            state.winePrefix = PrefixOfRegistryFile(path);
    }
    else if ( wxGetEnv("WINEPREFIX", &prefix) && !prefix.empty() )
    {
        state.winePrefix = prefix;
        LoadRegistryFile(prefix + "/system.reg", *tree, state.error);
    }
    else if ( wxGetEnv("HOME", &prefix) && !prefix.empty()
              && platform::IsRegularFile(prefix + "/.wine/system.reg") )
    {
        // Only a prefix asked for by name is an error when it is missing.
        state.winePrefix = prefix + "/.wine";
        LoadRegistryFile(state.winePrefix + "/system.reg", *tree, state.error);
    }
    state.tree = tree;

    wxLog::EnableLogging(wasLogging);
}

// Reads the registry of the process on first use.
const SystemRegistry& GetLoadedState()
{
    SystemRegistry& state = GetState();
    if ( !state.tree )
        LoadSystemRegistry(state);
    return state;
}

} // anonymous namespace

std::shared_ptr<const RegistryTree> GetSystemRegistry()
{
    return GetLoadedState().tree;
}

wxString GetRegistryWinePrefix()
{
    return GetLoadedState().winePrefix;
}

void UseRegistry(RegistryTree tree)
{
    SystemRegistry& state = GetState();
    state = SystemRegistry();
    state.tree = std::make_shared<RegistryTree>(std::move(tree));
}

void ForgetRegistry()
{
    GetState() = SystemRegistry();
}

void platform::GetRegistrySource(wxString& kind, wxString& path)
{
    const SystemRegistry& state = GetLoadedState();
    path = !state.file.empty() ? state.file : state.winePrefix;
    kind = !state.file.empty() ? "file" : !state.winePrefix.empty() ? "winePrefix" : "none";
}

bool platform::LoadRegistry(wxString& reason)
{
    reason = GetLoadedState().error;
    return reason.empty();
}
