// Child processes on Windows: CreateProcessW with the standard handles and
// the channel's child ends inherited, a job object that takes every process
// of the child's tree down with it, and an overlapped named pipe so that
// reading from the child can wait with a deadline.
#include "platform/process.h"

#include <wx/msw/wrapwin.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <wx/log.h>

#include "platform/registryview.h"

namespace platform
{

namespace
{

// A child that ended while something it started holds the pipe is noticed
// at this interval.
const DWORD kCheckMilliseconds = 100;

void CloseOne(HANDLE& handle)
{
    if ( handle )
        CloseHandle(handle);
    handle = nullptr;
}

wxString SystemError(DWORD code)
{
    return wxString::Format("error %lu: %s", static_cast<unsigned long>(code), wxSysErrorMsgStr(code));
}

bool WriteAll(HANDLE handle, const char* data, size_t size)
{
    while ( size > 0 )
    {
        DWORD written = 0;
        if ( !WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) || written == 0 )
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Error and warning NTSTATUS codes: what a process that an exception ended
// leaves as its exit code.
bool IsExceptionCode(DWORD code)
{
    const DWORD severity = code & 0xF0000000;
    return severity == 0xC0000000 || (severity == 0x80000000 && code != 0xFFFFFFFF);
}

} // anonymous namespace

wxString ExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for ( ;; )
    {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if ( length == 0 )
            return wxString();
        if ( length < buffer.size() )
            return wxString(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

wxString ExecutableForView(int viewBits)
{
    const int ownBits = OwnViewBits();
    if ( viewBits == ownBits )
        return wxString();
    // The names the two builds ship under, side by side.
    const wxString path = ExecutablePath();
    const size_t separator = path.find_last_of("\\/");
    const wxString directory = separator == wxString::npos ? wxString() : path.substr(0, separator + 1);
    return directory + (ownBits == 64 ? "asioprobe32.exe" : "asioprobe.exe");
}

struct ChildProcess::Handles
{
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE fromChild = nullptr;   // ours: the server end of the named pipe
    HANDLE toChild = nullptr;     // ours: the write end of the anonymous pipe
    HANDLE childOutput = nullptr; // the child's, open in us until it starts
    HANDLE childInput = nullptr;
    HANDLE readDone = nullptr;    // the event of the overlapped read
    OVERLAPPED overlapped;
    bool reading = false;
    char buffer[512];
    bool ended = false;
};

ChildProcess::ChildProcess()
    : handles(new Handles)
{
}

ChildProcess::~ChildProcess()
{
    if ( handles->process && !handles->ended )
        Stop();
    if ( handles->reading )
    {
        DWORD count;
        CancelIo(handles->fromChild);
        GetOverlappedResult(handles->fromChild, &handles->overlapped, &count, TRUE);
    }
    CloseOne(handles->process);
    CloseOne(handles->job);
    CloseOne(handles->fromChild);
    CloseOne(handles->toChild);
    CloseOne(handles->childOutput);
    CloseOne(handles->childInput);
    CloseOne(handles->readDone);
    delete handles;
}

bool ChildProcess::OpenChannel(wxString& childEnd, wxString& error)
{
    // Anonymous pipes cannot be read with a time-out; a named one, unique
    // to this process and child, can.
    static unsigned serial = 0;
    const wxString name = wxString::Format("\\\\.\\pipe\\asioprobe-%lu-%u",
                                           static_cast<unsigned long>(GetCurrentProcessId()), ++serial);
    handles->fromChild = CreateNamedPipeW(name.wc_str(),
                                          PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED
                                          | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                          PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    if ( handles->fromChild == INVALID_HANDLE_VALUE )
    {
        handles->fromChild = nullptr;
        error = SystemError(GetLastError());
        return false;
    }
    SECURITY_ATTRIBUTES inherited = { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    handles->childOutput = CreateFileW(name.wc_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING,
                                       0, nullptr);
    if ( handles->childOutput == INVALID_HANDLE_VALUE )
    {
        handles->childOutput = nullptr;
        error = SystemError(GetLastError());
        return false;
    }
    if ( !CreatePipe(&handles->childInput, &handles->toChild, &inherited, 0) )
    {
        error = SystemError(GetLastError());
        return false;
    }
    SetHandleInformation(handles->toChild, HANDLE_FLAG_INHERIT, 0);
    handles->readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if ( !handles->readDone )
    {
        error = SystemError(GetLastError());
        return false;
    }
    childEnd = wxString::Format("%llu:%llu",
                                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handles->childOutput)),
                                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handles->childInput)));
    return true;
}

bool ChildProcess::Start(const wxString& program, const wxArrayString& arguments, wxString& error)
{
    // The arguments are our own options, without spaces or quotes.
    wxString commandLine = "\"" + program + "\"";
    for ( size_t i = 0; i < arguments.size(); ++i )
        commandLine += " " + arguments[i];
    std::vector<wchar_t> line(commandLine.wc_str(), commandLine.wc_str() + commandLine.length() + 1);

    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // The child writes to the same file, pipe or console as our standard
    // error; a handle that cannot be inherited (an old console's) is its
    // own anyway.
    const HANDLE standard[] = { startup.hStdInput, startup.hStdOutput, startup.hStdError };
    for ( HANDLE handle : standard )
        if ( handle && handle != INVALID_HANDLE_VALUE )
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    handles->job = CreateJobObjectW(nullptr, nullptr);
    if ( handles->job )
    {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
        std::memset(&limits, 0, sizeof(limits));
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(handles->job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }

    PROCESS_INFORMATION info;
    DWORD startError = 0;
    const auto start = [&]
    {
        const BOOL started = CreateProcessW(program.wc_str(), line.data(), nullptr, nullptr, TRUE,
                                            CREATE_SUSPENDED, nullptr, nullptr, &startup, &info);
        startError = GetLastError();
        return started;
    };
    BOOL started = start();
    // Wine now and then fails a start it makes at the next try, with
    // ERROR_INTERNAL_ERROR; a child that cannot start fails with another.
    if ( !started && startError == ERROR_INTERNAL_ERROR )
        started = start();
    CloseOne(handles->childOutput);
    CloseOne(handles->childInput);
    if ( !started )
    {
        error = SystemError(startError);
        return false;
    }
    // A job of our own cannot be had inside some jobs (before Windows 8):
    // then only the child itself is stopped.
    if ( handles->job && !AssignProcessToJobObject(handles->job, info.hProcess) )
        CloseOne(handles->job);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    handles->process = info.hProcess;
    return true;
}

ChannelWait ChildProcess::ReadLine(long long milliseconds, std::string& line)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for ( ;; )
    {
        if ( TakeLine(line) )
            return ChannelWait::Line;
        if ( !handles->fromChild )
            return ChannelWait::Closed;

        if ( !handles->reading )
        {
            std::memset(&handles->overlapped, 0, sizeof(handles->overlapped));
            handles->overlapped.hEvent = handles->readDone;
            ResetEvent(handles->readDone);
            DWORD count = 0;
            if ( ReadFile(handles->fromChild, handles->buffer, sizeof(handles->buffer), &count,
                          &handles->overlapped) )
            {
                received.append(handles->buffer, count);
                continue;
            }
            const DWORD error = GetLastError();
            if ( error != ERROR_IO_PENDING )
            {
                // ERROR_BROKEN_PIPE: the child's end is closed.
                CloseOne(handles->fromChild);
                continue;
            }
            handles->reading = true;
        }

        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if ( left <= 0 )
            return ChannelWait::TimedOut;
        const DWORD slice = left < kCheckMilliseconds ? static_cast<DWORD>(left) : kCheckMilliseconds;
        if ( WaitForSingleObject(handles->readDone, slice) == WAIT_OBJECT_0 )
        {
            handles->reading = false;
            DWORD count = 0;
            if ( GetOverlappedResult(handles->fromChild, &handles->overlapped, &count, FALSE) )
                received.append(handles->buffer, count);
            else
                CloseOne(handles->fromChild);
            continue;
        }
        // Nothing came: the child may have ended with the pipe still held
        // by a process of its own.
        if ( WaitForSingleObject(handles->process, 0) == WAIT_OBJECT_0
             && WaitForSingleObject(handles->readDone, 0) != WAIT_OBJECT_0 )
            return ChannelWait::Closed;
    }
}

bool ChildProcess::Send(const char* line)
{
    return handles->toChild && WriteAll(handles->toChild, line, std::strlen(line))
        && WriteAll(handles->toChild, "\n", 1);
}

bool ChildProcess::WaitForEnd(long long milliseconds, ProcessEnd& end)
{
    if ( !handles->process )
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for ( ;; )
    {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        const DWORD slice = left <= 0 ? 0 : left > 3600000 ? 3600000 : static_cast<DWORD>(left);
        if ( WaitForSingleObject(handles->process, slice) == WAIT_OBJECT_0 )
            break;
        if ( left <= 0 )
            return false;
    }
    handles->ended = true;
    DWORD code = 0;
    GetExitCodeProcess(handles->process, &code);
    end = ProcessEnd();
    if ( IsExceptionCode(code) )
    {
        end.crashed = true;
        end.status = static_cast<long>(code);
        end.cause = wxString::Format("exception 0x%08lx", static_cast<unsigned long>(code));
    }
    else
        end.status = static_cast<long>(static_cast<int32_t>(code));
    return true;
}

void ChildProcess::Stop()
{
    if ( !handles->process || handles->ended )
        return;
    if ( !handles->job || !TerminateJobObject(handles->job, 1) )
        TerminateProcess(handles->process, 1);
    WaitForSingleObject(handles->process, INFINITE);
    handles->ended = true;
}

ParentChannel::ParentChannel()
    : output(0), input(0)
{
}

ParentChannel::~ParentChannel()
{
    if ( output )
        CloseHandle(reinterpret_cast<HANDLE>(output));
    if ( input )
        CloseHandle(reinterpret_cast<HANDLE>(input));
}

bool ParentChannel::Open(const wxString& text)
{
    unsigned long long out, in;
    if ( !text.BeforeFirst(':').ToULongLong(&out) || !text.AfterFirst(':').ToULongLong(&in) )
        return false;
    const HANDLE outHandle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(out));
    const HANDLE inHandle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(in));
    // Not handed on to anything a driver starts.
    SetHandleInformation(outHandle, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(inHandle, HANDLE_FLAG_INHERIT, 0);
    output = static_cast<intptr_t>(out);
    input = static_cast<intptr_t>(in);
    return true;
}

bool ParentChannel::Send(const char* line)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(output);
    return output && WriteAll(handle, line, std::strlen(line)) && WriteAll(handle, "\n", 1);
}

bool ParentChannel::ReadLine(std::string& line)
{
    line.clear();
    for ( ;; )
    {
        char c;
        DWORD count = 0;
        if ( !ReadFile(reinterpret_cast<HANDLE>(input), &c, 1, &count, nullptr) || count == 0 )
            return false;
        if ( c == '\n' )
            return true;
        line += c;
    }
}

void PrepareChildProcess()
{
    // Neither Windows Error Reporting nor a debugger (Wine starts winedbg)
    // for a crash, nor a message box for a library that fails to load: the
    // parent says what happened, and nothing waits for a click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

} // namespace platform
