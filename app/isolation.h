// --isolate: each driver created and questioned in a child process of its
// own, the same executable started with the hidden option --question, so
// that a driver that crashes, hangs or ends the process costs only its own
// block. The child inherits standard output and error and writes its block
// there itself; the channel between the two carries only where it is:
//
//   child -> parent   "printed"      the block is out (flushed)
//   parent -> child   "release"      the separator is out: release the driver
//   child -> parent   "released"     the driver is given back
//   child -> parent   "in <call>"    the call that a crash or exit came from
//   child -> parent   "fact <fact>"  with --json: one fact of the driver's
//                                    (JsonReport), which the child does not print
//
// so the report, and the moment of each driver's Release, are what a run
// without --isolate has.
#ifndef ASIOPROBE_APP_ISOLATION_H
#define ASIOPROBE_APP_ISOLATION_H

#include <memory>
#include <string>

#include <wx/cmdline.h>
#include <wx/string.h>

#include "app/reportwriter.h"
#include "catalogue/driverlist.h"
#include "catalogue/driverselection.h"

namespace platform
{
class ChildProcess;
}

class Isolation
{
public:
    // The child reads the drivers of the same selection as the parent.
    Isolation(DriverList& drivers, DriverSelection& selection);
    ~Isolation();

    void AddOptions(wxCmdLineParser& parser) const;
    // False after a command-line error, which it has reported.
    bool ReadOptions(wxCmdLineParser& parser, long dumpLevel, bool json);

    bool IsEnabled() const { return enabled; }
    bool IsChild() const { return childPosition >= 0; }
    // True when any driver's questioning did not end by itself.
    bool AnyDriverFailed() const { return anyFailed; }

    // The parent's side of DetailReport: before the entry's separator the
    // child questions it and prints its block; after it, it releases it.
    // The writer also gets the facts the child sends and, as a failure,
    // what became of a child that did not end by itself.
    void QuestionDriver(DriverEntry& entry, ReportWriter& writer);
    void ReleaseDriver(DriverEntry& entry);

    // The child's whole run: the exit status.
    int RunChild();

private:
    void Fail(const wxString& what, const DriverFailure& failure);
    // Waits for the child's line `expected` until the deadline; on anything
    // else it reports what became of the child and lets it go.
    bool Expect(const DriverEntry& entry, const char* expected);
    // Waits for the child to end and lets it go; reports how it ended unless
    // its report was `complete` and it ended well.
    void ReportEnd(const DriverEntry& entry, bool complete);
    // The deadline has passed: stops the child, says so and lets it go.
    void Stop(const DriverEntry& entry);
    long long MillisecondsLeft() const;

    DriverList& drivers;
    DriverSelection& selection;
    bool enabled;
    long timeoutSeconds;
    long level;
    bool verbose;
    bool json;
    ReportWriter* writer;
    wxString executable;
    bool anyFailed;
    std::unique_ptr<platform::ChildProcess> child;
    long long deadline;
    std::string lastCall;

    long childPosition;
    wxString childChannel;
};

#endif
