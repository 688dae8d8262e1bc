#include "app/dumpapp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include "app/jsonreport.h"
#include "app/questionchild.h"
#include "app/textreport.h"
#include "catalogue/views.h"
#include "platform/com.h"
#include "platform/console.h"
#include "platform/drivercall.h"
#include "platform/endprocess.h"
#include "platform/registryview.h"
#include "platform/visibletext.h"

// Supplies the main function, which creates the DumpApp and runs it.
IMPLEMENT_APP_CONSOLE(DumpApp)

namespace
{

// Log lines as wx's default formatter writes them, time stamp and prefix
// included, with the message's control characters made visible: what a
// message quotes from a registry or a driver cannot start a line or send
// the terminal a command.
class VisibleLogFormatter : public wxLogFormatter
{
public:
    virtual wxString Format(wxLogLevel level, const wxString& msg,
                            const wxLogRecordInfo& info) const wxOVERRIDE
    {
        return wxLogFormatter::Format(level, platform::VisibleText(msg), info);
    }
};

// An option's value refused as the parser refuses one itself: the message,
// then the usage.
bool RefuseValue(wxCmdLineParser& parser, const wxString& message)
{
    // The message goes in as an argument because it quotes the user's value, where a percent sign
    // would otherwise be read as a format.
    wxMessageOutput::Get()->Printf("%s", message + "\n");
    parser.Usage();
    return false;
}

} // anonymous namespace

bool DumpApp::OnInit()
{
    platform::PrepareConsoleOutput();
    platform::InstallDriverCallReports();
    if ( wxLog* log = wxLog::GetActiveTarget() )
        delete log->SetFormatter(new VisibleLogFormatter);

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
    exitStatus = Run();
    return exitStatus;
}

int DumpApp::Run()
{
    if ( versionOnly )
    {
        platform::WriteConsoleText(wxString::Format("asioprobe %s\n", ASIOPROBE_VERSION));
        platform::FlushConsoleOutput();
        return platform::ConsoleOutputFailed() ? -1 : 0;
    }
    if ( !questionChannel.empty() )
        return RunQuestionChild(questionChannel, dumpLevel, isolation.streamSeconds);

    // The one writer of the report, whichever process questions a driver:
    // a child sends facts, which this writer renders.
    std::unique_ptr<ReportWriter> writer;
    if ( jsonOutput )
        writer.reset(new JsonReport(dumpLevel, selection));
    else
        writer.reset(new TextReport(dumpLevel));
    Questioning questioning(isolation);
    const int status = Report(*writer, questioning);
    platform::FlushConsoleOutput();
    // The tool's own failure, said once where it happened; no driver's.
    if ( platform::ConsoleOutputFailed() )
        return -1;
    return questioning.AnyDriverFailed() || streamFailed ? platform::kDriverEndedRunStatus : status;
}

int DumpApp::OnExit()
{
    wxAppConsole::OnExit();
    // No driver is called after this.
    CoUninitialize();
    // What is left to run are the drivers' libraries' exit code (a DLL's
    // detach, a shared library's destructors, a winelib driver's Linux
    // side), which may fault and so decide the status of a run whose report
    // is complete. What the run has to say is out first; the process then
    // ends with the status decided, without running that code.
    wxLog::FlushActive();
    platform::FlushConsoleOutput();
    platform::EndProcess(exitStatus);
}

void DumpApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxAppConsole::OnInitCmdLine(parser);
    parser.SetLogo(wxGetTranslation("Displays some informations about installed ASIO drivers."));
    parser.AddOption(wxGetTranslation("l"), wxGetTranslation("level"),
                     wxGetTranslation("dumping level, possible values: 0,1 (default),2,3"),
                     wxCMD_LINE_VAL_NUMBER, wxCMD_LINE_PARAM_OPTIONAL);
    parser.AddSwitch(wxEmptyString, wxGetTranslation("isolate"),
                     wxGetTranslation("question each driver in a process of its own"));
    parser.AddOption(wxEmptyString, wxGetTranslation("timeout"),
                     wxGetTranslation("seconds per driver, default 30; implies --isolate"),
                     wxCMD_LINE_VAL_NUMBER);
    // The child's side: the channel to the parent.
    parser.AddOption(wxEmptyString, "question", wxEmptyString, wxCMD_LINE_VAL_STRING,
                     wxCMD_LINE_HIDDEN);
    parser.AddLongSwitch(wxGetTranslation("json"),
                         wxGetTranslation("print the report as one JSON document (UTF-8)"));
    parser.AddLongOption(wxGetTranslation("view"),
                         wxGetTranslation("registry views to read: 64, 32 or all"));
    parser.AddLongSwitch(wxGetTranslation("version"),
                         wxGetTranslation("print the version of asioprobe and exit"));
    parser.AddLongOption(wxGetTranslation("driver"),
                         wxGetTranslation("list and question only the driver of this name "
                                          "or CLSID; may be repeated"),
                         wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE);
    parser.AddLongOption(wxGetTranslation("stream"),
                         wxGetTranslation("start each driver for SECONDS (1 to 60, default 2) with "
                                          "silent outputs and time its callbacks; implies -l 2"),
                         wxCMD_LINE_VAL_NUMBER);
    UseStreamDefault(parser);
}

void DumpApp::UseStreamDefault(wxCmdLineParser& parser)
{
    // wx's options take a value or none, never an optional one: a bare
    // --stream before any "--" is handed to the parser as --stream=2.
    std::vector<std::wstring> words;
    bool options = true;
    for ( int i = 0; i < argc; ++i )
    {
        const wxString word = argv[i];
        if ( word == "--" )
            options = false;
        words.push_back(options && i > 0 && word == "--stream"
                        ? wxString::Format("--stream=%d", kDefaultStreamSeconds).ToStdWstring()
                        : word.ToStdWstring());
    }
    std::vector<wchar_t*> pointers;
    for ( std::wstring& word : words )
        pointers.push_back(&word[0]);
    pointers.push_back(nullptr);
    parser.SetCmdLine(argc, pointers.data());
}

bool DumpApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if ( !wxAppConsole::OnCmdLineParsed(parser) )
        return false;

    const bool levelGiven = parser.Found(wxGetTranslation("l"), &dumpLevel);
    if ( !levelGiven )
        dumpLevel = 1;
    jsonOutput = parser.Found(wxGetTranslation("json"));
    versionOnly = parser.Found(wxGetTranslation("version"));
    for ( const wxCmdLineArg& arg : parser.GetArguments() )
    {
        if ( arg.GetKind() == wxCMD_LINE_OPTION && arg.GetLongName() == wxGetTranslation("driver") )
            selection.Add(arg.GetStrVal());
    }
    wxString viewText;
    if ( parser.Found(wxGetTranslation("view"), &viewText) )
    {
        if ( !ParseViews(viewText, views) )
            return RefuseValue(parser,
                wxString::Format(wxGetTranslation("'%s' is not a correct value for option '%s'."),
                                 viewText, wxGetTranslation("view")));
        if ( !KeepViewsOfSystem(views, platform::HasView(64)) )
            return false;
    }

    // The parser reads a long, which is 64 bits here but 32 on Windows, where
    // a larger number is a command-line error. Say so the same way here, so
    // that the level always fits the report's 32-bit numbers.
    if ( dumpLevel < INT32_MIN || dumpLevel > INT32_MAX )
        return RefuseValue(parser,
            wxString::Format(wxGetTranslation("'%s' is not a correct numeric value for option '%s'."),
                             wxString::Format("%ld", dumpLevel), wxGetTranslation("l")));

    if ( dumpLevel < 0 )
    {
        wxLogWarning(wxGetTranslation("Negative dump level - %d. Backing to devault dump level."),
                     static_cast<int>(dumpLevel));
        dumpLevel = 1;
    }
    return ReadStreamOption(parser, levelGiven) && ReadIsolationOptions(parser);
}

bool DumpApp::ReadStreamOption(wxCmdLineParser& parser, bool levelGiven)
{
    long seconds;
    if ( !parser.Found(wxGetTranslation("stream"), &seconds) )
        return true;
    if ( seconds < 1 || seconds > kMaxStreamSeconds )
        return RefuseValue(parser,
            wxString::Format(wxGetTranslation("'%s' is not a correct value for option '%s': "
                                              "1 to %ld seconds."),
                             wxString::Format("%ld", seconds), wxGetTranslation("stream"),
                             kMaxStreamSeconds));
    if ( levelGiven && dumpLevel < 2 )
        return RefuseValue(parser,
            wxString::Format(wxGetTranslation("Option '%s' needs dump level 2 or above, not %ld."),
                             wxGetTranslation("stream"), dumpLevel));
    if ( !levelGiven )
        dumpLevel = 2;
    isolation.streamSeconds = seconds;
    return true;
}

// Fills `isolation` and, for a child, the channel's name.
bool DumpApp::ReadIsolationOptions(wxCmdLineParser& parser)
{
    isolation.level = dumpLevel;
    isolation.verbose = parser.Found("verbose");
    if ( parser.Found("question", &questionChannel) )
    {
        // OnRun knows a child by its channel's name, so an empty one would start a full report
        // instead.
        if ( questionChannel.empty() )
        {
            wxLogError(wxGetTranslation("'%s' is not a correct value for option '%s'."),
                       questionChannel, "question");
            return false;
        }
        // A child reads neither --isolate nor --timeout, so it keeps `isolate` false.
        return true;
    }

    isolation.isolate = parser.Found(wxGetTranslation("isolate"));
    // Without --timeout the default of 30 seconds stays, and only --isolate decides.
    if ( !parser.Found(wxGetTranslation("timeout"), &isolation.timeoutSeconds) )
        return true;
    // A deadline that has passed before the driver is asked anything
    // would stop every one of them.
    if ( isolation.timeoutSeconds < 1 )
        return RefuseValue(parser,
            wxString::Format(wxGetTranslation("'%s' is not a correct numeric value for option '%s'."),
                             wxString::Format("%ld", isolation.timeoutSeconds),
                             wxGetTranslation("timeout")));
    if ( isolation.timeoutSeconds > IsolationOptions::kMaxTimeoutSeconds )
        return RefuseValue(parser,
            wxString::Format(wxGetTranslation("'%s' is too large for option '%s': at most %ld seconds."),
                             wxString::Format("%ld", isolation.timeoutSeconds),
                             wxGetTranslation("timeout"), IsolationOptions::kMaxTimeoutSeconds));
    isolation.isolate = true;
    return true;
}
