// The bare program plus reading the registry file named by
// ASIOPROBE_REGISTRY with LoadRegistryFile: the parse that asioprobe cannot
// avoid, and no report.
#include <wx/app.h>
#include <wx/crt.h>
#include <wx/utils.h>

#include "platform/unix/regfile.h"

class ParseApp : public wxAppConsole
{
public:
    int OnRun() override
    {
        wxString path;
        if ( !wxGetEnv("ASIOPROBE_REGISTRY", &path) )
            return 1;
        RegistryTree tree;
        const bool ok = LoadRegistryFile(path, tree);
        // One line, as the bare program prints; reading the result keeps
        // the parse from being optimised away.
        wxPrintf("%s\n", ok && !tree.IsEmpty() ? "parsed" : "failed");
        return ok ? 0 : 1;
    }
};

IMPLEMENT_APP_CONSOLE(ParseApp)
