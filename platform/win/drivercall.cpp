// The crash and exit lines on Windows. An unhandled-exception filter runs
// on the crashed thread with whatever locks the driver held, so the line is
// written with WriteConsoleW or WriteFile, not through the C library, from
// texts made before the call. The module that holds the faulting code is
// found among the spans of the drivers' DLLs, noted when each driver was
// made, by comparing addresses.
#include "platform/drivercall.h"
#include "platform/visibletext.h"

#include <wx/msw/wrapwin.h>

#include <atomic>
#include <cstdint>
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

// A driver's DLL as loaded: the span of its image. A row is written whole
// before the count that publishes it grows.
struct DriverModule
{
    uintptr_t start;
    uintptr_t end;
    std::wstring name;
    // Several drivers' DLL: a crash in it names none of them.
    std::atomic<bool> shared;
};

// One row per DLL; a run with more DLLs than rows reports the crashes in
// the others as it reports a crash in no driver's code.
DriverModule modules[256];
std::atomic<size_t> moduleCount(0);

// The driver alone whose DLL holds the address, else null.
const DriverModule* ModuleAt(uintptr_t address)
{
    const size_t count = moduleCount.load();
    for ( size_t i = 0; i < count; ++i )
        if ( address >= modules[i].start && address < modules[i].end )
            return modules[i].shared.load() ? nullptr : &modules[i];
    return nullptr;
}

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

// The call and its channel go out in one write, as the words of
// app/childprotocol.h.
void TellParent(const char* call, long channel, bool input)
{
    std::string words = std::string("in ") + call + "\n";
    if ( channel >= 0 )
        words += (input ? "channel input " : "channel output ") + std::to_string(channel) + "\n";
    WriteBytes(parentChannel, words);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception)
{
    const char* call = currentCall.load();
    const DriverModule* culprit =
        ModuleAt(reinterpret_cast<uintptr_t>(exception->ExceptionRecord->ExceptionAddress));
    if ( culprit && call && culprit->name == driverName )
        culprit = nullptr;
    if ( !call && !culprit )
        return EXCEPTION_CONTINUE_SEARCH;
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    // A child's parent knows the call already, and reports the crash.
    if ( !parentChannel )
    {
        wchar_t cause[32];
        _snwprintf(cause, 32, L"exception 0x%08lx", static_cast<unsigned long>(code));
        if ( !culprit )
            WriteErrorLine(L"Error: Driver \"" + driverName + L"\" crashed in " + Widened(call)
                           + L" (" + cause + L").");
        else if ( call )
            WriteErrorLine(L"Error: Driver \"" + culprit->name
                           + L"\" crashed (in a thread of its own) while \"" + driverName
                           + L"\" was in " + Widened(call) + L" (" + cause + L").");
        else
            WriteErrorLine(L"Error: Driver \"" + culprit->name
                           + L"\" crashed (in a thread of its own) between driver calls ("
                           + cause + L").");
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

void NoteDriverModule(const wxString& driver, const void* code)
{
    HMODULE module = nullptr;
    if ( !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                             | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<LPCWSTR>(code), &module) )
        return;
    // The image's size is in its own headers, which stay mapped with it.
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    const std::wstring name = VisibleText(driver).ToStdWstring();
    const size_t count = moduleCount.load();
    for ( size_t i = 0; i < count; ++i )
    {
        if ( modules[i].start != start )
            continue;
        if ( modules[i].name != name )
            modules[i].shared.store(true);
        return;
    }
    if ( count == sizeof(modules) / sizeof(modules[0]) )
        return;
    DriverModule& row = modules[count];
    row.start = start;
    row.end = start + headers->OptionalHeader.SizeOfImage;
    row.name = name;
    moduleCount.store(count + 1);
}

void EnterDriverCall(const wxString& driver, const char* call, long channel, bool input)
{
    if ( driver != notedName )
    {
        notedName = driver;
        driverName = VisibleText(driver).ToStdWstring();
    }
    // Before the call, so that a hang names it as a crash does.
    if ( parentChannel )
        TellParent(call, channel, input);
    currentCall.store(call);
}

void LeaveDriverCall()
{
    currentCall.store(nullptr);
    // After the call, so that a crash in a thread of the driver's from now
    // on is not blamed on the call.
    if ( parentChannel )
        WriteBytes(parentChannel, "returned\n");
}

} // namespace platform
