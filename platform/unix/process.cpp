// Child processes on Linux: fork and exec with two pipes whose child ends
// are kept open across exec, poll for the deadline, SIGKILL to stop.
//
// Not posix_spawn: where its vfork becomes a fork (under valgrind), a
// program that cannot be executed is a child that exits with 127, not an
// error. A close-on-exec pipe tells the parent exec's errno everywhere.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include <wx/log.h>

extern char** environ;

namespace platform
{

namespace
{

// A child that keeps the channel open but has ended (a process it started
// holds the pipe) is noticed at this interval.
const long long kCheckMilliseconds = 100;

void CloseFd(int& fd)
{
    if ( fd >= 0 )
        close(fd);
    fd = -1;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while ( size > 0 )
    {
        const ssize_t written = write(fd, data, size);
        if ( written < 0 && errno == EINTR )
            continue;
        if ( written <= 0 )
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

wxString ErrorText(int error)
{
    return wxString::Format("error %d: %s", error, wxSysErrorMsgStr(error));
}

} // anonymous namespace

wxString ExecutablePath()
{
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if ( length <= 0 || size_t(length) >= buffer.size() )
        return wxString();
    return wxString(buffer.data(), wxConvFile, size_t(length));
}

wxString ExecutableForView(int)
{
    return wxString();
}

struct ChildProcess::Handles
{
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
    int fromChild = -1;   // ours: the child's lines
    int toChild = -1;     // ours: our lines to the child
    int childOutput = -1; // the child's, open in us until it starts
    int childInput = -1;
};

ChildProcess::ChildProcess()
    : handles(new Handles)
{
}

ChildProcess::~ChildProcess()
{
    if ( handles->pid > 0 && !handles->reaped )
        Stop();
    CloseFd(handles->fromChild);
    CloseFd(handles->toChild);
    CloseFd(handles->childOutput);
    CloseFd(handles->childInput);
    delete handles;
}

bool ChildProcess::OpenChannel(wxString& childEnd, wxString& error)
{
    int up[2], down[2];
    if ( pipe2(up, O_CLOEXEC) != 0 )
    {
        error = ErrorText(errno);
        return false;
    }
    if ( pipe2(down, O_CLOEXEC) != 0 )
    {
        error = ErrorText(errno);
        close(up[0]);
        close(up[1]);
        return false;
    }
    handles->fromChild = up[0];
    handles->childOutput = up[1];
    handles->childInput = down[0];
    handles->toChild = down[1];
    // Only the child's two ends live on in the program it runs.
    fcntl(handles->childOutput, F_SETFD, 0);
    fcntl(handles->childInput, F_SETFD, 0);
    childEnd = wxString::Format("%d:%d", handles->childOutput, handles->childInput);
    return true;
}

bool ChildProcess::Start(const wxString& program, const wxArrayString& arguments, wxString& error)
{
    std::vector<wxCharBuffer> texts;
    texts.push_back(program.fn_str());
    for ( size_t i = 0; i < arguments.size(); ++i )
        texts.push_back(arguments[i].fn_str());
    std::vector<char*> argv;
    for ( size_t i = 0; i < texts.size(); ++i )
        argv.push_back(texts[i].data());
    argv.push_back(nullptr);

    int failure[2];
    if ( pipe2(failure, O_CLOEXEC) != 0 )
    {
        error = ErrorText(errno);
        return false;
    }
    const pid_t pid = fork();
    if ( pid == 0 )
    {
        // Only async-signal-safe calls between fork and exec.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execve(argv[0], argv.data(), environ);
        const int reason = errno;
        ssize_t ignored = write(failure[1], &reason, sizeof(reason));
        (void)ignored;
        _exit(127);
    }
    const int forkError = errno;
    close(failure[1]);
    CloseFd(handles->childOutput);
    CloseFd(handles->childInput);
    if ( pid < 0 )
    {
        close(failure[0]);
        error = ErrorText(forkError);
        return false;
    }
    handles->pid = pid;

    // Closed by a successful exec, written to by a failed one.
    int reason = 0;
    ssize_t count;
    while ( (count = read(failure[0], &reason, sizeof(reason))) < 0 && errno == EINTR )
        ;
    close(failure[0]);
    if ( count == ssize_t(sizeof(reason)) )
    {
        while ( waitpid(pid, &handles->status, 0) < 0 && errno == EINTR )
            ;
        handles->reaped = true;
        error = ErrorText(reason);
        return false;
    }
    return true;
}

ChannelWait ChildProcess::ReadLine(long long milliseconds, std::string& line)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for ( ;; )
    {
        if ( TakeLine(line) )
            return ChannelWait::Line;
        if ( handles->fromChild < 0 )
            return ChannelWait::Closed;

        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if ( left <= 0 )
            return ChannelWait::TimedOut;
        pollfd watch = { handles->fromChild, POLLIN, 0 };
        const int ready = poll(&watch, 1, int(std::min(left, kCheckMilliseconds)));
        if ( ready < 0 && errno != EINTR )
            return ChannelWait::Closed;
        if ( ready > 0 )
        {
            char buffer[512];
            const ssize_t count = read(handles->fromChild, buffer, sizeof buffer);
            if ( count > 0 )
                received.append(buffer, size_t(count));
            else if ( count == 0 || errno != EINTR )
                CloseFd(handles->fromChild);
            continue;
        }
        // Nothing came: the child may have ended with the pipe still held
        // by a process of its own.
        if ( !handles->reaped && waitpid(handles->pid, &handles->status, WNOHANG) == handles->pid )
            handles->reaped = true;
        if ( handles->reaped )
            return ChannelWait::Closed;
    }
}

bool ChildProcess::Send(const char* line)
{
    return handles->toChild >= 0 && WriteAll(handles->toChild, line, std::strlen(line))
        && WriteAll(handles->toChild, "\n", 1);
}

bool ChildProcess::WaitForEnd(long long milliseconds, ProcessEnd& end)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // A child that closed the channel is about to end: a short sleep first,
    // then longer ones.
    auto pause = std::chrono::microseconds(100);
    while ( !handles->reaped )
    {
        const pid_t done = waitpid(handles->pid, &handles->status, WNOHANG);
        if ( done == handles->pid || (done < 0 && errno != EINTR) )
        {
            handles->reaped = true;
            break;
        }
        if ( std::chrono::steady_clock::now() >= deadline )
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }

    const int status = handles->status;
    end = ProcessEnd();
    if ( WIFSIGNALED(status) )
    {
        end.crashed = true;
        end.status = WTERMSIG(status);
        end.cause = wxString::Format("signal %d, %s", WTERMSIG(status),
                                     wxString(strsignal(WTERMSIG(status))));
    }
    else
        end.status = WEXITSTATUS(status);
    return true;
}

void ChildProcess::Stop()
{
    if ( handles->pid <= 0 || handles->reaped )
        return;
    kill(handles->pid, SIGKILL);
    while ( waitpid(handles->pid, &handles->status, 0) < 0 && errno == EINTR )
        ;
    handles->reaped = true;
}

ParentChannel::ParentChannel()
    : output(-1), input(-1)
{
}

ParentChannel::~ParentChannel()
{
    if ( output >= 0 )
        close(int(output));
    if ( input >= 0 )
        close(int(input));
}

bool ParentChannel::Open(const wxString& text)
{
    long out, in;
    const wxString first = text.BeforeFirst(':');
    const wxString second = text.AfterFirst(':');
    if ( !first.ToLong(&out) || !second.ToLong(&in) || out < 0 || in < 0 )
        return false;
    // Not handed on to anything a driver starts.
    fcntl(int(out), F_SETFD, FD_CLOEXEC);
    fcntl(int(in), F_SETFD, FD_CLOEXEC);
    output = out;
    input = in;
    return true;
}

bool ParentChannel::Send(const char* line)
{
    return output >= 0 && WriteAll(int(output), line, std::strlen(line))
        && WriteAll(int(output), "\n", 1);
}

bool ParentChannel::ReadLine(std::string& line)
{
    line.clear();
    for ( ;; )
    {
        char c;
        const ssize_t count = read(int(input), &c, 1);
        if ( count < 0 && errno == EINTR )
            continue;
        if ( count <= 0 )
            return false;
        if ( c == '\n' )
            return true;
        line += c;
    }
}

void PrepareChildProcess()
{
    // A parent killed outright takes its child with it rather than leaving
    // a driver hanging on its own.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace platform
