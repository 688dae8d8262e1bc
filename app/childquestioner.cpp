#include "app/childquestioner.h"

#include <chrono>
#include <cstring>

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "app/childprotocol.h"
#include "platform/process.h"

namespace
{

const size_t kCallPrefixLength = std::strlen(ChildProtocol::kCallPrefix);
// How long a call in progress at the deadline may still take to return:
// long enough for a driver that is merely slow in every call to show it,
// short enough that a stopped driver is stopped near the time asked for.
const long long kReturnGraceMilliseconds = 1000;

long long Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // anonymous namespace

ChildQuestioner::ChildQuestioner(const IsolationOptions& isolation, const wxString& program, int bits)
    : options(isolation), executable(program), viewBits(bits), anyFailed(false), deadline(0),
      channelNamed(false), channelInput(false), channelIndex(0), inCall(false), childFailed(false)
{
}

ChildQuestioner::~ChildQuestioner()
{
}

long long ChildQuestioner::MillisecondsLeft() const
{
    const long long left = deadline - Now();
    return left > 0 ? left : 0;
}

void ChildQuestioner::Fail(const wxString& what)
{
    anyFailed = true;
    wxLogError("%s", what);
}

bool ChildQuestioner::FailToStart(const DriverEntry& entry, const wxString& reason,
                                  DriverFailure& failure)
{
    failure.step = DriverFailure::kStart;
    failure.message = reason;
    Fail(wxString::Format(
        wxGetTranslation("Driver \"%s\" could not be questioned: its process did not start (%s)."),
        entry.GetName(), reason));
    return false;
}

bool ChildQuestioner::Question(DriverEntry& entry, DriverInfo& info, DriverFailure& failure)
{
    lastCall.clear();
    channelNamed = false;
    inCall = false;
    childFailed = false;
    failure = DriverFailure();
    wxString channel, error;
    // The other bitness's executable is expected beside this one, and a
    // missing one is reported as a process that did not start.
    if ( viewBits != 0 && !wxFileExists(executable) )
        return FailToStart(entry, wxString::Format(wxGetTranslation("%s was not found"), executable),
                           failure);

    child.reset(new platform::ChildProcess);
    wxArrayString arguments;
    if ( child->OpenChannel(channel, error) )
    {
        arguments.Add("-l");
        arguments.Add(wxString::Format("%ld", options.level));
        arguments.Add("--question=" + channel);
        if ( options.verbose )
            arguments.Add("--verbose");
        if ( options.streamSeconds > 0 )
            arguments.Add(wxString::Format("--stream=%ld", options.streamSeconds));
    }
    if ( arguments.empty() || !child->Start(executable, arguments, error) )
    {
        child.reset();
        return FailToStart(entry, error, failure);
    }
    // The stream's seconds come on top of the time a driver may take.
    deadline = Now() + static_cast<long long>(options.timeoutSeconds + options.streamSeconds) * 1000;
    // The send's result is not checked, because a child that is gone already
    // also fails the wait below, which reports how it ended.
    child->Send(ChildProtocol::DriverLine(entry).c_str());
    info.Reset();
    if ( !Expect(entry, ChildProtocol::kPrinted, &info, failure) )
        return false;
    if ( childFailed )
        return false;
    // The stream's lines name the inputs, so with --stream the child sends
    // the channels at level 2 too.
    if ( ChildProtocol::IsComplete(info, options.level >= 3 || options.streamSeconds > 0) )
        return true;
    FailIncomplete(entry, failure);
    return false;
}

void ChildQuestioner::FailIncomplete(const DriverEntry& entry, DriverFailure& failure)
{
    child->Stop();
    child.reset();
    failure = DriverFailure();
    failure.step = DriverFailure::kExit;
    failure.code = -1;
    Fail(wxString::Format(wxGetTranslation("Driver \"%s\" was questioned, but its answers did not"
                                           " all arrive."), entry.GetName()));
}

bool ChildQuestioner::Release(DriverEntry& entry, DriverFailure& failure)
{
    if ( !child )
        return true;
    // The send's result is not checked, because a child that is gone also
    // fails the wait below, which reports how it ended.
    child->Send(ChildProtocol::kRelease);
    return Expect(entry, ChildProtocol::kReleased, nullptr, failure) && ReportEnd(entry, true, failure);
}

bool ChildQuestioner::Stream(DriverEntry& entry, const DriverInfo&, int, StreamFigures& figures,
                             DriverFailure& failure)
{
    failure = DriverFailure();
    if ( !child )
        return false;
    // Figures that were read hold the stream's seconds, at least 1, where
    // figures made here hold none.
    StreamFigures sent;
    if ( !Expect(entry, ChildProtocol::kStreamed, nullptr, failure, &sent) )
        return false;
    if ( sent.seconds > 0 )
    {
        figures = sent;
        return true;
    }
    FailIncomplete(entry, failure);
    return false;
}

bool ChildQuestioner::Expect(const DriverEntry& entry, const char* expected, DriverInfo* info,
                             DriverFailure& failure, StreamFigures* figures)
{
    for ( ;; )
    {
        std::string line;
        switch ( child->ReadLine(MillisecondsLeft(), line) )
        {
            case platform::ChannelWait::Line:
                if ( line == expected )
                    return true;
                if ( TakeCallWord(line) )
                    break;
                if ( figures )
                    ChildProtocol::TakeStreamLine(line, *figures);
                else if ( info && ChildProtocol::TakeLine(line, *info, failure)
                                      == ChildProtocol::kFailure )
                    childFailed = true;
                break;
            case platform::ChannelWait::Closed:
                ReportEnd(entry, false, failure);
                return false;
            case platform::ChannelWait::TimedOut:
                Stop(entry, failure);
                return false;
        }
    }
}

bool ChildQuestioner::TakeCallWord(const std::string& line)
{
    if ( line.compare(0, kCallPrefixLength, ChildProtocol::kCallPrefix) == 0 )
    {
        lastCall = line.substr(kCallPrefixLength);
        channelNamed = false;
        inCall = true;
        return true;
    }
    if ( line == ChildProtocol::kReturned )
    {
        inCall = false;
        return true;
    }
    if ( ChildProtocol::ReadChannelWord(line, channelInput, channelIndex) )
    {
        channelNamed = true;
        return true;
    }
    return false;
}

void ChildQuestioner::AwaitReturn()
{
    const long long end = Now() + kReturnGraceMilliseconds;
    while ( inCall )
    {
        std::string line;
        const long long left = end - Now();
        if ( left <= 0 || child->ReadLine(left, line) != platform::ChannelWait::Line )
            return;
        TakeCallWord(line);
    }
}

void ChildQuestioner::Stop(const DriverEntry& entry, DriverFailure& failure)
{
    // The stream's wait ends by itself: a deadline that passes in it was
    // spent before it.
    const bool waiting = lastCall == ChildProtocol::kStreamWait;
    if ( inCall && !waiting )
        AwaitReturn();
    child->Stop();
    child.reset();
    failure = DriverFailure();
    failure.step = DriverFailure::kTimeout;
    failure.code = options.timeoutSeconds;
    failure.call = wxString::FromUTF8(lastCall);
    if ( lastCall.empty() )
        Fail(wxString::Format(wxGetTranslation("Driver \"%s\" did not answer within %ld s; it was stopped."),
                              entry.GetName(), options.timeoutSeconds));
    else if ( inCall && !waiting )
        Fail(wxString::Format(
            wxGetTranslation("Driver \"%s\" did not answer in %s within %ld s; it was stopped."),
            entry.GetName(), failure.call, options.timeoutSeconds));
    else
    {
        const wxString reached = !channelNamed ? failure.call
            : wxString::Format(wxGetTranslation("%s of %s channel %ld"), failure.call,
                               channelInput ? wxGetTranslation("input") : wxGetTranslation("output"),
                               long(channelIndex));
        Fail(wxString::Format(
            wxGetTranslation("Driver \"%s\" did not finish within %ld s (it had reached %s);"
                             " it was stopped."),
            entry.GetName(), options.timeoutSeconds, reached));
    }
}

bool ChildQuestioner::ReportEnd(const DriverEntry& entry, bool complete, DriverFailure& failure)
{
    platform::ProcessEnd end;
    if ( !child->WaitForEnd(MillisecondsLeft(), end) )
    {
        Stop(entry, failure);
        return false;
    }
    child.reset();
    if ( complete && !end.crashed && end.status == 0 )
        return true;

    // Once the last call has returned, no call is in progress: the driver's
    // own thread ended the process.
    const bool between = !inCall && !lastCall.empty();
    const wxString call = lastCall.empty() || between ? wxString()
        : wxString::Format(wxGetTranslation(" in %s"), wxString::FromUTF8(lastCall));
    failure = DriverFailure();
    if ( !between )
        failure.call = wxString::FromUTF8(lastCall);
    if ( end.crashed && between )
    {
        failure.step = DriverFailure::kCrash;
        failure.message = end.cause;
        Fail(wxString::Format(
            wxGetTranslation("Driver \"%s\" crashed (in a thread of its own) between driver calls"
                             " (%s)."), entry.GetName(), end.cause));
    }
    else if ( end.crashed )
    {
        failure.step = DriverFailure::kCrash;
        failure.message = end.cause;
        Fail(wxString::Format(wxGetTranslation("Driver \"%s\" crashed%s (%s)."),
                              entry.GetName(), call, end.cause));
    }
    else
    {
        failure.step = DriverFailure::kExit;
        failure.code = end.status;
        Fail(wxString::Format(
            wxGetTranslation("Driver \"%s\" ended the process%s before its report was complete"
                             " (exit status %ld)."),
            entry.GetName(), call, end.status));
    }
    return false;
}
