// The least a wxAppConsole program costs: start wx, print one line, exit.
#include <wx/app.h>
#include <wx/crt.h>

class BareApp : public wxAppConsole
{
public:
    int OnRun() override
    {
        wxPrintf("%s\n", "bare");
        return 0;
    }
};

IMPLEMENT_APP_CONSOLE(BareApp)
