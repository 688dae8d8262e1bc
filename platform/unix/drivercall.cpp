// The crash and exit lines on Linux. A signal handler may call only
// async-signal-safe functions, so everything the line needs but the time is
// made before the call: the driver's name in the bytes that wx's log would
// write, and the offset of local time, which turns time() into the log's
// "HH:MM:SS" (the "%X" of the C locale, which the tool never leaves for
// LC_TIME) without localtime in the handler. For the same reason the
// address range of each driver's library is found when the driver is made
// (dl_iterate_phdr), and the handler only compares the faulting
// instruction's address with those ranges.
#include "platform/drivercall.h"
#include "platform/visibletext.h"

#include <link.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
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

// A driver's library as loaded: the span of its segments. A row is
// written whole before the count that publishes it grows, so a handler on
// another thread reads only finished rows.
struct DriverModule
{
    uintptr_t start;
    uintptr_t end;
    char name[1024];
    // Several drivers' library: a crash in it names none of them.
    std::atomic<bool> shared;
};

// One row per library; a run with more libraries than rows reports the
// crashes in the others as it reports a crash in no driver's code.
DriverModule modules[256];
std::atomic<size_t> moduleCount(0);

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
    void AddNumber(long value)
    {
        // Room for the digits of the largest long and its sign.
        char digits[24];
        char* first = digits + sizeof(digits) - 1;
        *first = 0;
        const bool negative = value < 0;
        unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
        do
        {
            *--first = char('0' + rest % 10);
            rest /= 10;
        } while ( rest );
        if ( negative )
            *--first = '-';
        Add(first);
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

// The call and its channel go out in one write, as the words of
// app/childprotocol.h.
void TellParent(const char* call, long channel, bool input)
{
    Line line;
    line.Add("in ");
    line.Add(call);
    line.Add("\n");
    if ( channel >= 0 )
    {
        line.Add(input ? "channel input " : "channel output ");
        line.AddNumber(channel);
        line.Add("\n");
    }
    line.WriteTo(parentChannel);
}

// The address of the instruction that faulted; 0 where this build does
// not know the machine's context.
uintptr_t FaultingAddress(const void* context)
{
    const ucontext_t* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return uintptr_t(machine->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return uintptr_t(machine->uc_mcontext.pc);
#else
    (void)machine;
    return 0;
#endif
}

// The driver alone whose library holds the address, else null.
const DriverModule* ModuleAt(uintptr_t address)
{
    const size_t count = moduleCount.load();
    for ( size_t i = 0; i < count; ++i )
        if ( address >= modules[i].start && address < modules[i].end )
            return modules[i].shared.load() ? nullptr : &modules[i];
    return nullptr;
}

void OnFatalSignal(int signal, siginfo_t*, void* context)
{
    const char* call = currentCall.load();
    const DriverModule* culprit = ModuleAt(FaultingAddress(context));
    if ( culprit && call && std::strcmp(culprit->name, driverName) == 0 )
        culprit = nullptr;
    // A child's parent knows the call already, and reports the crash.
    if ( (call || culprit) && parentChannel < 0 )
    {
        const char* cause = "a fatal signal";
        for ( size_t i = 0; i < WXSIZEOF(kFatalSignals); ++i )
            if ( kFatalSignals[i] == signal )
                cause = causes[i];
        Line line;
        AddTimeStamp(line);
        line.Add("Error: Driver \"");
        if ( culprit )
        {
            line.Add(culprit->name);
            line.Add("\" crashed (in a thread of its own) ");
            if ( call )
            {
                line.Add("while \"");
                line.Add(driverName);
                line.Add("\" was in ");
                line.Add(call);
            }
            else
                line.Add("between driver calls");
        }
        else
        {
            line.Add(driverName);
            line.Add("\" crashed in ");
            line.Add(call);
        }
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
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_SIGINFO;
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

namespace
{

struct ModuleSearch
{
    uintptr_t code;
    uintptr_t start;
    uintptr_t end;
};

// The span of the loaded object one of whose segments holds the code.
int FindModule(dl_phdr_info* object, size_t, void* data)
{
    ModuleSearch& search = *static_cast<ModuleSearch*>(data);
    uintptr_t start = UINTPTR_MAX, end = 0;
    bool holds = false;
    for ( ElfW(Half) i = 0; i < object->dlpi_phnum; ++i )
    {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        if ( segment.p_type != PT_LOAD )
            continue;
        const uintptr_t first = object->dlpi_addr + segment.p_vaddr;
        const uintptr_t last = first + segment.p_memsz;
        holds = holds || (search.code >= first && search.code < last);
        start = std::min(start, first);
        end = std::max(end, last);
    }
    if ( !holds )
        return 0;
    search.start = start;
    search.end = end;
    return 1;
}

} // anonymous namespace

void NoteDriverModule(const wxString& driver, const void* code)
{
    ModuleSearch search = { uintptr_t(code), 0, 0 };
    if ( !dl_iterate_phdr(FindModule, &search) )
        return;
    const wxCharBuffer bytes = VisibleText(driver).mb_str(wxConvWhateverWorks);
    const char* name = bytes.data() ? bytes.data() : "";
    const size_t count = moduleCount.load();
    for ( size_t i = 0; i < count; ++i )
    {
        if ( modules[i].start != search.start )
            continue;
        if ( std::strncmp(modules[i].name, name, sizeof(modules[i].name) - 1) != 0 )
            modules[i].shared.store(true);
        return;
    }
    if ( count == WXSIZEOF(modules) )
        return;
    DriverModule& row = modules[count];
    row.start = search.start;
    row.end = search.end;
    std::snprintf(row.name, sizeof(row.name), "%s", name);
    moduleCount.store(count + 1);
}

void EnterDriverCall(const wxString& driver, const char* call, long channel, bool input)
{
    if ( driver != notedName )
    {
        // Our own copy converts, so that what wx keeps of the conversion is
        // ours too and not the caller's.
        notedName = driver;
        const wxCharBuffer bytes = VisibleText(notedName).mb_str(wxConvWhateverWorks);
        std::snprintf(driverName, sizeof(driverName), "%s", bytes.data() ? bytes.data() : "");
        const time_t now = time(nullptr);
        struct tm local;
        utcOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
    }
    // Before the call, so that a hang names it as a crash does.
    if ( parentChannel >= 0 )
        TellParent(call, channel, input);
    currentCall.store(call);
}

void LeaveDriverCall()
{
    currentCall.store(nullptr);
    // After the call, so that a crash in a thread of the driver's from now
    // on is not blamed on the call.
    if ( parentChannel >= 0 )
    {
        Line line;
        line.Add("returned\n");
        line.WriteTo(parentChannel);
    }
}

} // namespace platform
