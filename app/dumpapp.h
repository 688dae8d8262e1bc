// The console application: command line, COM around the report, exit status.
#ifndef ASIOPROBE_APP_DUMPAPP_H
#define ASIOPROBE_APP_DUMPAPP_H

#include <wx/app.h>
#include <wx/cmdline.h>

#include "catalogue/driverlist.h"

class DumpApp : public wxAppConsole
{
public:
    virtual ~DumpApp() {}

    virtual bool OnInit() wxOVERRIDE;
    virtual int OnRun() wxOVERRIDE;
    virtual int OnExit() wxOVERRIDE;
    virtual void OnInitCmdLine(wxCmdLineParser& parser) wxOVERRIDE;
    virtual bool OnCmdLineParsed(wxCmdLineParser& parser) wxOVERRIDE;

private:
    DriverList drivers;
    long dumpLevel;
    bool jsonOutput;    // --json: the report as one JSON document
};

#endif
