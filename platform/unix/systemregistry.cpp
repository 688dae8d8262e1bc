/*
 * Chooses a registry file from the environment, loads it into one state shared by the whole
 * process, and hands out the tree. The getters load on finding no tree, so they may be called in
 * any order. UseRegistry puts a ready tree in place of a load, and ForgetRegistry empties the
 * state so that the next getter loads afresh.
 */
#include "platform/unix/systemregistry.h"

#include <sys/stat.h>

#include <wx/log.h>
#include <wx/utils.h>

#include "platform/registry.h"

namespace
{

struct SystemRegistry
{
    std::shared_ptr<const RegistryTree> tree;
    wxString winePrefix;
    wxString file;   // the file named by ASIOPROBE_REGISTRY
};

SystemRegistry& GetState()
{
    static SystemRegistry state;
    return state;
}

bool IsRegularFile(const wxString& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts.
    return stat(path.fn_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void LoadSystemRegistry(SystemRegistry& state)
{
    // The file's errors are the user's to see, even when the call that
    // happens to read it first runs with logging off.
    const bool wasLogging = wxLog::EnableLogging(true);

    std::shared_ptr<RegistryTree> tree = std::make_shared<RegistryTree>();
    wxString path, prefix;
    // A variable set to an empty string counts as unset, and the next source is tried.
    if ( wxGetEnv("ASIOPROBE_REGISTRY", &path) && !path.empty() )
    {
        state.file = path;
        LoadRegistryFile(path, *tree);
    }
    else if ( wxGetEnv("WINEPREFIX", &prefix) && !prefix.empty() )
    {
        state.winePrefix = prefix;
        LoadRegistryFile(prefix + "/system.reg", *tree);
    }
    else if ( wxGetEnv("HOME", &prefix) && !prefix.empty()
              && IsRegularFile(prefix + "/.wine/system.reg") )
    {
        // Only a prefix asked for by name is an error when it is missing.
        state.winePrefix = prefix + "/.wine";
        LoadRegistryFile(state.winePrefix + "/system.reg", *tree);
    }
    // Set even when the load failed: a non-null tree is what marks the state as loaded, so a bad
    // file is not read, nor its error logged, at each call.
    state.tree = tree;

    wxLog::EnableLogging(wasLogging);
}

} // anonymous namespace

std::shared_ptr<const RegistryTree> GetSystemRegistry()
{
    SystemRegistry& state = GetState();
    if ( !state.tree )
        LoadSystemRegistry(state);
    // The caller shares ownership, so its tree outlives a later UseRegistry or ForgetRegistry.
    return state.tree;
}

wxString GetRegistryWinePrefix()
{
    SystemRegistry& state = GetState();
    if ( !state.tree )
        LoadSystemRegistry(state);
    return state.winePrefix;
}

void UseRegistry(RegistryTree tree)
{
    SystemRegistry& state = GetState();
    state.tree = std::make_shared<RegistryTree>(std::move(tree));
    state.winePrefix.clear();
    state.file.clear();
}

void ForgetRegistry()
{
    SystemRegistry& state = GetState();
    state.tree.reset();
    state.winePrefix.clear();
    state.file.clear();
}

void platform::GetRegistrySource(wxString& kind, wxString& path)
{
    SystemRegistry& state = GetState();
    if ( !state.tree )
        LoadSystemRegistry(state);
    // At most one of file and winePrefix is set; with neither, path comes out empty.
    path = !state.file.empty() ? state.file : state.winePrefix;
    kind = !state.file.empty() ? "file" : !state.winePrefix.empty() ? "winePrefix" : "none";
}
