// The bare program plus the file named by ASIOPROBE_REGISTRY read whole:
// what asioprobe cannot do without before it parses.
#include <wx/app.h>
#include <wx/crt.h>
#include <wx/ffile.h>
#include <wx/utils.h>

#include <vector>

// The file's bytes, or false.
bool ReadWhole(const wxString& path, std::vector<char>& bytes)
{
    wxFFile file(path, "rb");
    if ( !file.IsOpened() )
        return false;
    char buffer[1 << 16];
    size_t got;
    while ( (got = file.Read(buffer, sizeof buffer)) > 0 )
        bytes.insert(bytes.end(), buffer, buffer + got);
    return !file.Error();
}

class ReadApp : public wxAppConsole
{
public:
    int OnRun() override
    {
        wxString path;
        std::vector<char> bytes;
        if ( !wxGetEnv("ASIOPROBE_REGISTRY", &path) || !ReadWhole(path, bytes) )
            return 1;
        wxPrintf("%d\n", int(bytes.size()));
        return 0;
    }
};

IMPLEMENT_APP_CONSOLE(ReadApp)
