// What the process says when a driver takes it down. While a driver call is
// in progress, a crash (a fatal signal on Linux, an unhandled exception on
// Windows) or an exit that the driver asks for leaves one error line naming
// the driver and the call; an exit also leaves a non-zero status.
#ifndef ASIOPROBE_PLATFORM_DRIVERCALL_H
#define ASIOPROBE_PLATFORM_DRIVERCALL_H

#include <wx/string.h>

#include "platform/process.h"

namespace platform
{

// The exit status of a run whose report a driver cut short.
const int kDriverEndedRunStatus = 2;

// Once, at start-up: the crash handlers and the exit handler.
void InstallDriverCallReports();

// In a child that questions one driver for its parent: each call is named
// to the parent ("in <call>", for getChannelInfo followed by "channel
// input|output <index>") over the channel before it is made, and "returned"
// follows when it returns, so that the parent can tell a call that did not
// return from a driver that was slow between calls. The parent reports a
// crash, a hang or an exit, which keeps the driver's own status.
void SendDriverCallReports(const ParentChannel& channel);

// Once a driver's instance is made: the module (shared library or DLL)
// that holds `code`, an address of the driver's own code, is the driver's,
// so that a crash in that module names this driver, whichever driver's
// call is in progress. A module that several drivers share is named by the
// last of them.
void NoteDriverModule(const wxString& driver, const void* code);

// The call in progress, a literal; the driver's name is kept until another
// driver's call begins. A getChannelInfo call names the channel asked
// about, its index `channel` and whether it is an input; -1 is no channel.
void EnterDriverCall(const wxString& driver, const char* call, long channel = -1,
                     bool input = false);
void LeaveDriverCall();

} // namespace platform

#endif
