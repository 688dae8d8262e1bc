#include "app/dumpapp.h"

#include <cstdint>
#include <memory>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include "app/jsonreport.h"
#include "app/textreport.h"
#include "platform/com.h"
#include "platform/console.h"
#include "platform/drivercall.h"

IMPLEMENT_APP_CONSOLE(DumpApp)

bool DumpApp::OnInit()
{
    platform::PrepareConsoleOutput();
    platform::InstallDriverCallReports();

    dumpLevel = 1;
    jsonOutput = false;
    versionOnly = false;
    if ( !wxAppConsole::OnInit() )
        return false;

    const HRESULT hr = CoInitialize(nullptr);
    if ( hr != S_OK )
    {
        wxLogError(wxGetTranslation("Fail to initialize COM library. Error code %08x."),
                   static_cast<unsigned>(hr));
        return false;
    }
    return true;
}

int DumpApp::OnRun()
{
    if ( versionOnly )
    {
        platform::WriteConsoleText(wxString::Format("asioprobe %s\n", ASIOPROBE_VERSION));
        platform::FlushConsoleOutput();
        return platform::ConsoleOutputFailed() ? -1 : 0;
    }
    if ( isolation.IsChild() )
        return isolation.RunChild();

    std::unique_ptr<ReportWriter> writer;
    if ( jsonOutput )
        writer.reset(new JsonReport(dumpLevel, selection));
    else
        writer.reset(new TextReport(dumpLevel));
    const int status = Report(*writer);
    platform::FlushConsoleOutput();
    if ( platform::ConsoleOutputFailed() )
        return -1;
    return isolation.AnyDriverFailed() ? platform::kDriverEndedRunStatus : status;
}

int DumpApp::OnExit()
{
    const int result = wxAppConsole::OnExit();
    CoUninitialize();
    return result;
}

void DumpApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxAppConsole::OnInitCmdLine(parser);
    parser.SetLogo(wxGetTranslation("Displays some informations about installed ASIO drivers."));
    parser.AddOption(wxGetTranslation("l"), wxGetTranslation("level"),
                     wxGetTranslation("dumping level, possible values: 0,1 (default),2,3"),
                     wxCMD_LINE_VAL_NUMBER, wxCMD_LINE_PARAM_OPTIONAL);
    isolation.AddOptions(parser);
    parser.AddLongSwitch(wxGetTranslation("json"),
                         wxGetTranslation("print the report as one JSON document (UTF-8)"));
    parser.AddLongSwitch(wxGetTranslation("version"),
                         wxGetTranslation("print the version of asioprobe and exit"));
    parser.AddLongOption(wxGetTranslation("driver"),
                         wxGetTranslation("list and question only the driver of this name "
                                          "or CLSID; may be repeated"),
                         wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE);
}

bool DumpApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if ( !wxAppConsole::OnCmdLineParsed(parser) )
        return false;

    if ( !parser.Found(wxGetTranslation("l"), &dumpLevel) )
        dumpLevel = 1;
    jsonOutput = parser.Found(wxGetTranslation("json"));
    versionOnly = parser.Found(wxGetTranslation("version"));
    for ( const wxCmdLineArg& arg : parser.GetArguments() )
    {
        if ( arg.GetKind() == wxCMD_LINE_OPTION && arg.GetLongName() == wxGetTranslation("driver") )
            selection.Add(arg.GetStrVal());
    }

    // The parser reads a long, which is 64 bits here but 32 on Windows, where
    // a larger number is a command-line error. Say so the same way here, so
    // that the level always fits the report's 32-bit numbers.
    if ( dumpLevel < INT32_MIN || dumpLevel > INT32_MAX )
    {
        wxMessageOutput::Get()->Printf("%s",
            wxString::Format(wxGetTranslation("'%s' is not a correct numeric value for option '%s'."),
                             wxString::Format("%ld", dumpLevel), wxGetTranslation("l")) + "\n");
        parser.Usage();
        return false;
    }

    if ( dumpLevel < 0 )
    {
        wxLogWarning(wxGetTranslation("Negative dump level - %d. Backing to devault dump level."),
                     static_cast<int>(dumpLevel));
        dumpLevel = 1;
    }
    return isolation.ReadOptions(parser, dumpLevel, jsonOutput);
}
