// Child processes of this program: starting one with this process's
// standard input and error (its standard output is our standard error), a
// channel of short text lines both ways, waiting with a
// deadline, and stopping it (on Windows with every process it started).
#ifndef ASIOPROBE_PLATFORM_PROCESS_H
#define ASIOPROBE_PLATFORM_PROCESS_H

#include <cstdint>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

namespace platform
{

// This program's executable as the system names it now; empty if unknown.
wxString ExecutablePath();

// The executable beside this one that questions the drivers of a registry
// view (64 or 32) whose libraries this process cannot load; empty when this
// process questions them itself. On Linux that is every view: one kind of
// shared library serves both.
wxString ExecutableForView(int viewBits);

// How a child ended.
struct ProcessEnd
{
    // Ended by a signal (Linux) or an exception (Windows), not by exiting.
    bool crashed = false;
    // The exit status when it exited.
    long status = 0;
    // When it crashed: "signal 11, Segmentation fault", "exception 0xc0000005".
    wxString cause;
};

enum class ChannelWait { Line, Closed, TimedOut };

// A child running `program`, writing to this process's standard error as it
// goes, from its standard output too: what it prints is never the report.
// A child still running when the object goes is stopped.
class ChildProcess
{
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Makes the channel; its child end, as text for the child's command
    // line, is what ParentChannel::Open takes.
    bool OpenChannel(wxString& childEnd, wxString& error);
    // Starts the program with the arguments (the channel's text among them);
    // false with the system's reason when it cannot be started.
    bool Start(const wxString& program, const wxArrayString& arguments, wxString& error);

    // Waits up to `milliseconds` for a line ('\n' taken off). Closed: the
    // child's end of the channel is gone, the child has ended or is ending.
    ChannelWait ReadLine(long long milliseconds, std::string& line);
    // False when the child is no longer listening.
    bool Send(const char* line);
    // Waits up to `milliseconds` for the child to end; false if it has not.
    bool WaitForEnd(long long milliseconds, ProcessEnd& end);
    // Stops the child (and on Windows every process it started) and waits
    // for it.
    void Stop();

private:
    // The first whole line of what has come, taken off it; both systems
    // read the channel in chunks that may hold part of a line or several.
    bool TakeLine(std::string& line)
    {
        const std::string::size_type end = received.find('\n');
        if ( end == std::string::npos )
            return false;
        line.assign(received, 0, end);
        received.erase(0, end + 1);
        return true;
    }

    struct Handles;
    Handles* handles;
    std::string received;
};

// A child's end of the channel that its parent made.
class ParentChannel
{
public:
    ParentChannel();
    ~ParentChannel();
    ParentChannel(const ParentChannel&) = delete;
    ParentChannel& operator=(const ParentChannel&) = delete;

    // From the text that ChildProcess::OpenChannel gave the parent.
    bool Open(const wxString& text);
    bool Send(const char* line);
    // Waits for a line from the parent; false when the parent is gone.
    bool ReadLine(std::string& line);

    // What an exit or crash handler may use to write to the parent.
    intptr_t OutputHandle() const { return output; }

private:
    intptr_t output;
    intptr_t input;
};

// In a child: no error box and no debugger for a crash or a failed load; the
// parent reports it.
void PrepareChildProcess();

} // namespace platform

#endif
