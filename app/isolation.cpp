/*
 * Runs each driver in a child process and, in that child, does the questioning itself. In the
 * parent, QuestionDriver starts the child and waits in Expect for its block; ReleaseDriver then
 * lets it give the driver back and waits for it to exit. Both depend on the same child, deadline
 * and last reported call, so the two must be called in that order for one entry before the next. A
 * failure on the way goes through Fail, and the child is dropped. ReadOptions decides which side a
 * process is, and RunChild is the other end of the same exchange.
 */
#include "app/isolation.h"

#include <chrono>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include "app/detailreport.h"
#include "app/jsonreport.h"
#include "app/textreport.h"
#include "catalogue/scan.h"
#include "platform/console.h"
#include "platform/drivercall.h"
#include "platform/process.h"

namespace
{

// The help text in AddOptions spells this number out, so the two must change together.
const long kDefaultTimeoutSeconds = 30;

// The steady clock doesn't jump when the system time is set, so a deadline built on it stays true;
// only differences between its values mean anything.
long long Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // anonymous namespace

Isolation::Isolation(DriverList& list, DriverSelection& selected)
    : drivers(list), selection(selected), enabled(false), timeoutSeconds(kDefaultTimeoutSeconds), level(1),
      verbose(false), json(false), writer(nullptr), anyFailed(false), deadline(0),
      childPosition(-1)
{
}

// Defined here, where platform::ChildProcess is a complete type: the header only declares it, and
// the unique_ptr needs the full type to delete it.
Isolation::~Isolation()
{
}

void Isolation::AddOptions(wxCmdLineParser& parser) const
{
    // ReadOptions looks these two up by the same translated names. "question" stays untranslated
    // because QuestionDriver passes it literally.
    parser.AddSwitch(wxEmptyString, wxGetTranslation("isolate"),
                     wxGetTranslation("question each driver in a process of its own"));
    parser.AddOption(wxEmptyString, wxGetTranslation("timeout"),
                     wxGetTranslation("seconds per driver, default 30; implies --isolate"),
                     wxCMD_LINE_VAL_NUMBER);
    // The child's side: which driver (its place in the list) and the channel.
    parser.AddOption(wxEmptyString, "question", wxEmptyString, wxCMD_LINE_VAL_STRING,
                     wxCMD_LINE_HIDDEN);
}

bool Isolation::ReadOptions(wxCmdLineParser& parser, long dumpLevel, bool jsonReport)
{
    level = dumpLevel;
    json = jsonReport;
    verbose = parser.Found("verbose");

    wxString question;
    if ( parser.Found("question", &question) )
    {
        // "2,abc" gives position 2 and channel "abc". Without a comma the whole text is taken as
        // the position and the channel is empty.
        long position;
        if ( !question.BeforeFirst(',').ToLong(&position) || position < 0 )
        {
            wxLogError(wxGetTranslation("'%s' is not a correct value for option '%s'."),
                       question, "question");
            return false;
        }
        // Returning here leaves `enabled` false, so a child never starts children of its own.
        childPosition = position;
        childChannel = question.AfterFirst(',');
        return true;
    }

    enabled = parser.Found(wxGetTranslation("isolate"));
    if ( parser.Found(wxGetTranslation("timeout"), &timeoutSeconds) )
    {
        // A deadline that has passed before the driver is asked anything
        // would stop every one of them.
        if ( timeoutSeconds < 1 )
        {
            wxMessageOutput::Get()->Printf("%s",
                wxString::Format(wxGetTranslation("'%s' is not a correct numeric value for option '%s'."),
                                 wxString::Format("%ld", timeoutSeconds), wxGetTranslation("timeout"))
                + "\n");
            parser.Usage();
            return false;
        }
        enabled = true;
    }
    if ( enabled )
        executable = platform::ExecutablePath();
    return true;
}

long long Isolation::MillisecondsLeft() const
{
    // Clamped so that a deadline already passed gives a wait of 0, not a negative one.
    const long long left = deadline - Now();
    return left > 0 ? left : 0;
}

void Isolation::Fail(const wxString& what, const DriverFailure& failure)
{
    anyFailed = true;
    // The text holds driver names, so it is passed as an argument; a percent sign in it would
    // otherwise be read as a format.
    wxLogError("%s", what);
    if ( writer )
        writer->Failed(failure);
}

void Isolation::QuestionDriver(DriverEntry& entry, ReportWriter& reportWriter)
{
    writer = &reportWriter;
    // Otherwise a crash of this driver could be blamed on a call the previous one made.
    lastCall.clear();
    child.reset(new platform::ChildProcess);
    wxString channel, error;
    wxArrayString arguments;
    if ( child->OpenChannel(channel, error) )
    {
        arguments.Add("-l");
        arguments.Add(wxString::Format("%ld", level));
        // The position only means the same driver if the child's scan yields the same list, which
        // is why the --driver values are passed on below.
        arguments.Add(wxString::Format("--question=%d,", drivers.IndexOf(&entry)) + channel);
        if ( verbose )
            arguments.Add("--verbose");
        if ( json )
            arguments.Add("--json");
        for ( const wxString& wanted : selection.GetAskedFor() )
            arguments.Add("--driver=" + wanted);
    }
    // No arguments means that the channel did not open; `error` then holds that reason instead of
    // Start's.
    if ( arguments.empty() || !child->Start(executable, arguments, error) )
    {
        DriverFailure failure;
        failure.step = DriverFailure::kStart;
        failure.message = error;
        Fail(wxString::Format(
            wxGetTranslation("Driver \"%s\" could not be questioned: its process did not start (%s)."),
            entry.GetName(), error), failure);
        child.reset();
        return;
    }
    // Set once per driver, not per message: with 30 s, a block printed after 12 s leaves 18 s for
    // the release and the exit. The cast keeps the product from overflowing where long has 32
    // bits, which would happen above 2147483 s.
    deadline = Now() + static_cast<long long>(timeoutSeconds) * 1000;
    Expect(entry, "printed");
}

void Isolation::ReleaseDriver(DriverEntry& entry)
{
    // Empty when the child did not start or Expect has already reported its end, so nothing is
    // reported twice.
    if ( !child )
        return;
    // A child that is gone fails the wait below, which says how it ended.
    child->Send("release");
    if ( Expect(entry, "released") )
        ReportEnd(entry, true);
}

bool Isolation::Expect(const DriverEntry& entry, const char* expected)
{
    for ( ;; )
    {
        std::string line;
        // Each read gets only what is left of the deadline, so a child that keeps sending lines
        // can't extend it.
        switch ( child->ReadLine(MillisecondsLeft(), line) )
        {
            case platform::ChannelWait::Line:
                if ( line == expected )
                    return true;
                if ( line.compare(0, 3, "in ") == 0 )
                    lastCall = line.substr(3);
                else if ( line.compare(0, 5, "fact ") == 0 && writer )
                    writer->Fact(line.substr(5));
                break;
            case platform::ChannelWait::Closed:
                // Incomplete, so even a child that exits with status 0 here counts as failed.
                ReportEnd(entry, false);
                return false;
            case platform::ChannelWait::TimedOut:
                Stop(entry);
                return false;
        }
    }
}

void Isolation::Stop(const DriverEntry& entry)
{
    child->Stop();
    DriverFailure failure;
    failure.step = DriverFailure::kTimeout;
    failure.code = timeoutSeconds;
    failure.call = wxString::FromUTF8(lastCall);
    Fail(wxString::Format(wxGetTranslation("Driver \"%s\" did not answer within %ld s; it was stopped."),
                          entry.GetName(), timeoutSeconds), failure);
    child.reset();
}

void Isolation::ReportEnd(const DriverEntry& entry, bool complete)
{
    platform::ProcessEnd end;
    // A child can close its channel and still run on; past the deadline it is treated as a
    // timeout.
    if ( !child->WaitForEnd(MillisecondsLeft(), end) )
    {
        Stop(entry);
        return;
    }
    if ( !complete || end.crashed || end.status != 0 )
    {
        const wxString call = lastCall.empty() ? wxString()
            : wxString::Format(wxGetTranslation(" in %s"), wxString::FromUTF8(lastCall));
        DriverFailure failure;
        failure.call = wxString::FromUTF8(lastCall);
        if ( end.crashed )
        {
            failure.step = DriverFailure::kCrash;
            failure.message = end.cause;
            Fail(wxString::Format(wxGetTranslation("Driver \"%s\" crashed%s (%s)."),
                                  entry.GetName(), call, end.cause), failure);
        }
        else
        {
            failure.step = DriverFailure::kExit;
            failure.code = end.status;
            Fail(wxString::Format(
                wxGetTranslation("Driver \"%s\" ended the process%s before its report was complete"
                                 " (exit status %ld)."),
                entry.GetName(), call, end.status), failure);
        }
    }
    child.reset();
}

int Isolation::RunChild()
{
    platform::PrepareChildProcess();
    platform::ParentChannel channel;
    if ( !channel.Open(childChannel) )
    {
        wxLogError(wxGetTranslation("'%s' is not a correct value for option '%s'."),
                   childChannel, "question");
        return -1;
    }
    // Set up before the driver is questioned, since the parent names the last call it heard of
    // when the child dies.
    platform::SendDriverCallReports(channel);

    DriverEntry* entry = nullptr;
    {
        // What the scan finds wrong, the parent has said already.
        wxLogNull quiet;
        ScanFailures unused;
        if ( ScanDrivers(drivers, unused, &selection) && static_cast<size_t>(childPosition) < drivers.GetCount() )
            entry = drivers.Item(childPosition)->GetData();
    }
    // The block above has ended, and wxLogNull with it, so this error does get logged.
    if ( !entry )
    {
        wxLogError(wxGetTranslation("The driver list has changed since it was read."));
        return -1;
    }

    // The text report's block the child prints itself; the JSON report's
    // facts go to the parent, which puts them in its document.
    std::unique_ptr<ReportWriter> reportWriter;
    if ( json )
        reportWriter.reset(new JsonReport(level, [&channel](const std::string& fact) {
            // Expect strips exactly this five-character prefix. The channel is captured by
            // reference, which holds because it is declared before the writer and so outlives it.
            channel.Send(("fact " + fact).c_str());
        }));
    else
        reportWriter.reset(new TextReport(level));
    DetailReport details(level, *reportWriter);
    details.ReportDetails(*entry);
    // The parent writes to the same output once it reads "printed"; text still buffered here would
    // come out after the separator.
    platform::FlushConsoleOutput();
    if ( !platform::ConsoleOutputFailed() && channel.Send("printed") )
    {
        // "release", or the parent has gone: the driver is released either way.
        std::string line;
        channel.ReadLine(line);
    }
    details.ReleaseDriver(*entry);
    // Without "released" and with a nonzero status, the parent reports this driver as failed.
    if ( platform::ConsoleOutputFailed() )
        return -1;
    channel.Send("released");
    return 0;
}
