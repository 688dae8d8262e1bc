// The crash and exit lines on Linux. A signal handler may call only
// async-signal-safe functions, so everything the line needs but the time is
// made before the call: the driver's name in the bytes that wx's log would
// write, and the offset of local time, which turns time() into the log's
// "HH:MM:SS" (the "%X" of the C locale, which the tool never leaves for
// LC_TIME) without localtime in the handler.
#include "platform/drivercall.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <wx/defs.h>

#include "platform/endprocess.h"

namespace platform
{

namespace
{

// Room for the name as logged; a longer one is cut.
char driverName[1024];
wxString notedName;
long utcOffset = 0;
std::atomic<const char*> currentCall(nullptr);
int parentChannel = -1;
// The call last named to the parent: a run of one call (a channel each)
// is named once.
const char* namedCall = nullptr;

static const int kFatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
// "signal 11, Segmentation fault": strsignal's words, which a handler may
// not ask for; a row per kFatalSignals entry.
char causes[WXSIZEOF(kFatalSignals)][96];

// Appends to a fixed buffer; what does not fit is cut.
class Line
{
public:
    void Add(const char* text)
    {
        while ( *text && length < sizeof(bytes) - 1 )
            bytes[length++] = *text++;
    }
    void AddTwoDigits(long value)
    {
        const char digits[3] = { char('0' + value / 10), char('0' + value % 10), 0 };
        Add(digits);
    }
    void WriteTo(int fd) const
    {
        size_t done = 0;
        while ( done < length )
        {
            const ssize_t count = write(fd, bytes + done, length - done);
            if ( count <= 0 )
                return;
            done += size_t(count);
        }
    }

private:
    char bytes[2048];
    size_t length = 0;
};

void AddTimeStamp(Line& line)
{
    const long seconds = long((time(nullptr) + utcOffset) % 86400 + 86400) % 86400;
    line.AddTwoDigits(seconds / 3600);
    line.Add(":");
    line.AddTwoDigits(seconds / 60 % 60);
    line.Add(":");
    line.AddTwoDigits(seconds % 60);
    line.Add(": ");
}

void TellParent(const char* call)
{
    Line line;
    line.Add("in ");
    line.Add(call);
    line.Add("\n");
    line.WriteTo(parentChannel);
}

void OnFatalSignal(int signal)
{
    const char* call = currentCall.load();
    // A child's parent knows the call already, and reports the crash.
    if ( call && parentChannel < 0 )
    {
        const char* cause = "a fatal signal";
        for ( size_t i = 0; i < WXSIZEOF(kFatalSignals); ++i )
            if ( kFatalSignals[i] == signal )
                cause = causes[i];
        Line line;
        AddTimeStamp(line);
        line.Add("Error: Driver \"");
        line.Add(driverName);
        line.Add("\" crashed in ");
        line.Add(call);
        line.Add(" (");
        line.Add(cause);
        line.Add(").\n");
        line.WriteTo(STDERR_FILENO);
    }
    // SA_RESETHAND made the action the default one: blocked until we
    // return, the signal then ends the process as it would have.
    raise(signal);
}

void OnExit()
{
    const char* call = currentCall.load();
    if ( !call )
        return;
    // The parent reports it, with the status the driver gave.
    if ( parentChannel >= 0 )
        return;
    // The report's stream among them.
    fflush(nullptr);
    Line line;
    AddTimeStamp(line);
    line.Add("Error: Driver \"");
    line.Add(driverName);
    line.Add("\" ended the process in ");
    line.Add(call);
    line.Add(" before its report was complete.\n");
    line.WriteTo(STDERR_FILENO);
    // The driver's status is lost with exit(); what is left is ours, kept
    // from the exit code of the libraries loaded.
    EndProcess(kDriverEndedRunStatus);
}

} // anonymous namespace

void InstallDriverCallReports()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for ( size_t i = 0; i < WXSIZEOF(kFatalSignals); ++i )
    {
        std::snprintf(causes[i], sizeof(causes[i]), "signal %d, %s", kFatalSignals[i],
                      strsignal(kFatalSignals[i]));
        sigaction(kFatalSignals[i], &action, nullptr);
    }
    atexit(OnExit);
}

void SendDriverCallReports(const ParentChannel& channel)
{
    parentChannel = int(channel.OutputHandle());
}

void EnterDriverCall(const wxString& driver, const char* call)
{
    if ( driver != notedName )
    {
        // Our own copy converts, so that what wx keeps of the conversion is
        // ours too and not the caller's.
        notedName = driver;
        const wxCharBuffer bytes = notedName.mb_str(wxConvWhateverWorks);
        std::snprintf(driverName, sizeof(driverName), "%s", bytes.data() ? bytes.data() : "");
        const time_t now = time(nullptr);
        struct tm local;
        utcOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
    }
    // Before the call, so that a hang names it as a crash does.
    if ( parentChannel >= 0 && call != namedCall )
    {
        namedCall = call;
        TellParent(call);
    }
    currentCall.store(call);
}

void LeaveDriverCall()
{
    currentCall.store(nullptr);
}

} // namespace platform
