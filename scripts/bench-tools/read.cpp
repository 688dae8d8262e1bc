// The bare program plus the file named by ASIOPROBE_REGISTRY read whole:
// what asioprobe cannot do without before it parses.
#include <wx/app.h>
#include <wx/crt.h>
#include <wx/file.h>
#include <wx/utils.h>

#include <memory>

class ReadApp : public wxAppConsole
{
public:
    int OnRun() override
    {
        wxString path;
        wxFile file;
        if ( !wxGetEnv("ASIOPROBE_REGISTRY", &path) || !file.Open(path) )
            return 1;
        const wxFileOffset size = file.Length();
        std::unique_ptr<char[]> bytes(new char[size + 1]);
        if ( size < 0 || file.Read(bytes.get(), size + 1) != size )
            return 1;
        wxPrintf("%d\n", int(size));
        return 0;
    }
};

IMPLEMENT_APP_CONSOLE(ReadApp)
