// The crash and exit lines on Windows. An unhandled-exception filter runs
// on the crashed thread with whatever locks the driver held, so the line is
// written with WriteConsoleW or WriteFile, not through the C library, from
// texts made before the call.
#include "platform/drivercall.h"

#include <wx/msw/wrapwin.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/endprocess.h"

namespace platform
{

namespace
{

wxString notedName;
std::wstring driverName;
std::atomic<const char*> currentCall(nullptr);
HANDLE parentChannel = nullptr;
// The call last named to the parent: a run of one call (a channel each)
// is named once.
const char* namedCall = nullptr;

void WriteBytes(HANDLE handle, const std::string& bytes)
{
    DWORD written;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// One log line on standard error, as the log writes it: through the
// console's Unicode interface, else in UTF-8 with CRLF.
void WriteErrorLine(const std::wstring& text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[16];
    _snwprintf(stamp, 16, L"%02u:%02u:%02u: ", now.wHour, now.wMinute, now.wSecond);
    const std::wstring line = stamp + text + L"\r\n";

    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode, written;
    if ( GetConsoleMode(error, &mode) )
    {
        WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size_t(size) : 0, '\0');
    if ( size > 0 )
        WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), &bytes[0], size,
                            nullptr, nullptr);
    WriteBytes(error, bytes);
}

std::wstring Widened(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

void TellParent(const char* call)
{
    WriteBytes(parentChannel, std::string("in ") + call + "\n");
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception)
{
    const char* call = currentCall.load();
    if ( !call )
        return EXCEPTION_CONTINUE_SEARCH;
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    // A child's parent knows the call already, and reports the crash.
    if ( !parentChannel )
    {
        wchar_t cause[32];
        _snwprintf(cause, 32, L"exception 0x%08lx", static_cast<unsigned long>(code));
        WriteErrorLine(L"Error: Driver \"" + driverName + L"\" crashed in " + Widened(call)
                       + L" (" + cause + L").");
    }
    // The process ends as an unhandled exception ends it, with the code as
    // its status, but without the error box or debugger that would wait
    // for a click or write into the report.
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

void OnExit()
{
    const char* call = currentCall.load();
    if ( !call )
        return;
    // The parent reports it, with the status the driver gave.
    if ( parentChannel )
        return;
    // The report's stream among them.
    fflush(nullptr);
    WriteErrorLine(L"Error: Driver \"" + driverName + L"\" ended the process in " + Widened(call)
                   + L" before its report was complete.");
    // The driver's status is lost with exit(); what is left is ours, kept
    // from the exit code of the libraries loaded.
    EndProcess(kDriverEndedRunStatus);
}

} // anonymous namespace

void InstallDriverCallReports()
{
    SetUnhandledExceptionFilter(OnUnhandledException);
    atexit(OnExit);
}

void SendDriverCallReports(const ParentChannel& channel)
{
    parentChannel = reinterpret_cast<HANDLE>(channel.OutputHandle());
}

void EnterDriverCall(const wxString& driver, const char* call)
{
    if ( driver != notedName )
    {
        notedName = driver;
        driverName = driver.ToStdWstring();
    }
    // Before the call, so that a hang names it as a crash does.
    if ( parentChannel && call != namedCall )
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
