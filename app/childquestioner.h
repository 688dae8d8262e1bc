// The questioner that has a driver questioned in a child process of its
// own: this executable started again with the hidden option --question
// (--isolate), or the executable of the driver's own bitness beside this
// one. A driver that crashes, hangs or ends the process then costs only its
// own block, and a 32-bit driver is loaded by a 32-bit process. The child's
// standard output is this process's standard error, so what a driver prints
// never reaches the report. The two talk as app/childprotocol.h describes.
#ifndef ASIOPROBE_APP_CHILDQUESTIONER_H
#define ASIOPROBE_APP_CHILDQUESTIONER_H

#include <memory>
#include <string>

#include <wx/string.h>

#include "app/isolationoptions.h"
#include "app/questioner.h"

namespace platform
{
class ChildProcess;
}

class ChildQuestioner : public DriverQuestioner
{
public:
    // `viewBits` is 0 when `executable` is this one; otherwise it is the view
    // whose drivers that executable questions, and the executable may be
    // missing.
    ChildQuestioner(const IsolationOptions& options, const wxString& executable, int viewBits);
    virtual ~ChildQuestioner();

    virtual bool Question(DriverEntry& entry, DriverInfo& info, DriverFailure& failure) wxOVERRIDE;
    virtual bool Release(DriverEntry& entry, DriverFailure& failure) wxOVERRIDE;
    // Waits for the figures of the stream that the child makes once it has
    // sent its answers.
    virtual bool Stream(DriverEntry& entry, const DriverInfo& info, int seconds,
                        StreamFigures& figures, DriverFailure& failure) wxOVERRIDE;

    // Returns true when any driver's questioning did not end by itself.
    bool AnyDriverFailed() const { return anyFailed; }

private:
    void Fail(const wxString& what);
    // Reports that the child could not be started, for the system's
    // `reason`, and returns false.
    bool FailToStart(const DriverEntry& entry, const wxString& reason, DriverFailure& failure);
    // Waits until the deadline for the child's line `expected` and takes the
    // answers that come before it into `info`, and a stream's figures into
    // `figures`. When the child ends or the deadline passes first, it
    // reports what became of the child in `failure`, lets the child go and
    // returns false.
    bool Expect(const DriverEntry& entry, const char* expected, DriverInfo* info,
                DriverFailure& failure, StreamFigures* figures = nullptr);
    // Says that answers the child owed did not arrive, which is no driver's
    // doing but a child of another build's or a bug of ours, and stops the
    // child.
    void FailIncomplete(const DriverEntry& entry, DriverFailure& failure);
    // Waits for the child to end and lets it go. It reports how the child
    // ended unless the child's report was `complete` and it ended well.
    bool ReportEnd(const DriverEntry& entry, bool complete, DriverFailure& failure);
    // Takes a control word about the child's driver calls; false for any
    // other line.
    bool TakeCallWord(const std::string& line);
    // Once the deadline has passed with a call in progress: waits a little
    // for that call to return, taking what the child sends meanwhile.
    void AwaitReturn();
    // Stops the child once the deadline has passed, reports that, and lets
    // the child go.
    void Stop(const DriverEntry& entry, DriverFailure& failure);
    long long MillisecondsLeft() const;

    const IsolationOptions options;
    const wxString executable;
    const int viewBits;
    bool anyFailed;
    std::unique_ptr<platform::ChildProcess> child;
    long long deadline;
    std::string lastCall;
    // The channel of the last call when it was a getChannelInfo.
    bool channelNamed;
    bool channelInput;
    int32_t channelIndex;
    // The last call has not returned.
    bool inCall;
    // This is set when the child sent a failure of its own before "printed".
    bool childFailed;
};

#endif
