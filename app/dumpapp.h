// The console application reads the command line, initializes COM around
// the report and turns the report's outcome into the exit status.
#ifndef ASIOPROBE_APP_DUMPAPP_H
#define ASIOPROBE_APP_DUMPAPP_H

#include <vector>

#include <wx/app.h>
#include <wx/cmdline.h>

#include "app/isolationoptions.h"
#include "app/questioning.h"
#include "app/reportwriter.h"
#include "catalogue/driverlist.h"
#include "catalogue/driverselection.h"

class DumpApp : public wxAppConsole
{
public:
    DumpApp() {}
    virtual ~DumpApp() {}

    virtual bool OnInit() wxOVERRIDE;
    virtual int OnRun() wxOVERRIDE;
    virtual int OnExit() wxOVERRIDE;
    virtual void OnInitCmdLine(wxCmdLineParser& parser) wxOVERRIDE;
    virtual bool OnCmdLineParsed(wxCmdLineParser& parser) wxOVERRIDE;

private:
    // Does OnRun's work; OnRun keeps the status for OnExit, which ends the
    // process with it.
    int Run();
    // Walks the drivers for the report (app/listreport.cpp) and tells the
    // writer that OnRun picks; OnRun adds the exit status.
    int Report(ReportWriter& writer, Questioning& questioning);
    // Reads --isolate and --timeout; it returns false after an error, which
    // it has reported.
    bool ReadIsolationOptions(wxCmdLineParser& parser);
    // Hands the parser the command line with a bare --stream given its
    // default.
    void UseStreamDefault(wxCmdLineParser& parser);
    static const int kDefaultStreamSeconds = 2;
    static const long kMaxStreamSeconds = 60;
    // --stream[=SECONDS]; false after an error, which it has reported.
    bool ReadStreamOption(wxCmdLineParser& parser, bool levelGiven);

    DriverList drivers;
    int exitStatus = 0;
    long dumpLevel;
    // --json writes the report as one JSON document.
    bool jsonOutput;
    // --version prints the version and no report.
    bool versionOnly;
    // --driver picks the drivers that are reported.
    DriverSelection selection;
    // --view names the registry views read; without it none is named.
    std::vector<int> views;
    IsolationOptions isolation;
    // With --stream, a driver's stream failed, which makes the status that
    // of a failing driver.
    bool streamFailed = false;
    // --question makes this process a child that questions one driver for
    // its parent over this channel.
    wxString questionChannel;
};

#endif
