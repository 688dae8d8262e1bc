// The console application: command line, COM around the report, exit status.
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
    // The report (app/listreport.cpp), told to the writer that OnRun
    // picks; OnRun adds the exit status.
    int Report(ReportWriter& writer, Questioning& questioning);
    // --isolate and --timeout; false after an error, which it has reported.
    bool ReadIsolationOptions(wxCmdLineParser& parser);
    // Hands the parser the command line with a bare --stream given its
    // default.
    void UseStreamDefault(wxCmdLineParser& parser);
    static const int kDefaultStreamSeconds = 2;
    static const long kMaxStreamSeconds = 60;
    // --stream[=SECONDS]; false after an error, which it has reported.
    bool ReadStreamOption(wxCmdLineParser& parser, bool levelGiven);

    DriverList drivers;
    long dumpLevel;
    bool jsonOutput;    // --json: the report as one JSON document
    bool versionOnly;   // --version: the version, and no report
    DriverSelection selection;  // --driver
    std::vector<int> views; // --view: the registry views read, none without it
    IsolationOptions isolation;
    // --stream: a driver's stream failed, which makes the status that of a
    // failing driver.
    bool streamFailed = false;
    // --question: this process is a child that questions one driver for
    // its parent, over this channel.
    wxString questionChannel;
};

#endif
