// What the parent and a child that questions one driver for it
// (app/childquestioner.h, app/questionchild.h) tell each other over their
// channel, one line at a time:
//
//   parent -> child   "driver ..."   the entry to question, as the scan found it
//   child -> parent   "in <call>"    the driver call it is about to make
//   child -> parent   "details ...", "channel ..."   the answers, or
//                     "failed ..."   where questioning stopped
//   child -> parent   "printed"      all of it is sent
//   parent -> child   "release"      the block is out: release the driver
//   child -> parent   "released"     the driver is given back
//
// The report, and the moment of each driver's Release, are therefore what
// a run without --isolate has. The child sends facts, not report lines, so
// that the parent's one writer renders every block, text or JSON, as it
// renders a driver questioned in process. A line cut short or garbled is
// refused whole.
#ifndef ASIOPROBE_APP_CHILDPROTOCOL_H
#define ASIOPROBE_APP_CHILDPROTOCOL_H

#include <functional>
#include <string>

#include "catalogue/driverentry.h"
#include "driver/driverfailure.h"
#include "driver/driverinfo.h"

class ChildProtocol
{
public:
    typedef std::function<void(const std::string& line)> Sink;

    // "driver <view> <name> <clsid> <path>": the entry as the parent's scan
    // found it, so that the child reads no registry of its own.
    static std::string DriverLine(const DriverEntry& entry);
    static bool ReadDriverLine(const std::string& line, DriverEntry& entry);

    // A "details" line, then with `channels` a "channel" line each.
    static void SendAnswers(const DriverInfo& info, bool channels, const Sink& sink);
    static std::string FailureLine(const DriverFailure& failure);

    // One line of the above into the snapshot or the failure; false when it
    // is none of them or does not read. Channels come after their details.
    static bool TakeAnswer(const std::string& line, DriverInfo& info);
    static bool TakeFailure(const std::string& line, DriverFailure& failure);
    // The snapshot holds every channel its counts promise (with channels).
    static bool IsComplete(const DriverInfo& info, bool channels);
};

#endif
