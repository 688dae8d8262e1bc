// What the parent and a child that questions one driver for it
// (app/childquestioner.h, app/questionchild.h) tell each other over their
// channel, one line at a time:
//
//   parent -> child   {"driver":{...}}   the entry to question, as the scan found it
//   child -> parent   in <call>          the driver call it is about to make
//   child -> parent   channel input|output <index>   after "in getChannelInfo":
//                                        the channel it asks about
//   child -> parent   returned           the call has returned
//   child -> parent   {"details":{...}}, {"channel":{...}}   the answers, or
//                     {"failed":{...}}   where questioning stopped
//   child -> parent   printed            all of it is sent
//   child -> parent   {"stream":{...}}   with --stream, then: the stream's figures,
//   child -> parent   streamed           and the end of the stream
//   parent -> child   release            the block is out: release the driver
//   child -> parent   released           the driver is given back
//
// The report, and the moment of each driver's Release, are therefore what
// a run without --isolate has. The child sends facts, not report lines, so
// that the parent's one writer renders every block, text or JSON, as it
// renders a driver questioned in process.
//
// A data line is one JSON object whose one member names what it holds and
// whose value holds the facts as named fields, the names those of the
// struct they come from. What JSON cannot carry exactly is carried as text:
// a text as the hex digits of its code units (platform/unicode.h), so that
// a lone surrogate survives; rejected bytes as hex digits; the sample rate
// as the number of its 64-bit pattern, so that a driver's NaN or infinity
// arrives as it came. A line cut short or garbled, a field missing, of the
// wrong type or out of range, or a field that the reader does not know is
// refused whole: both sides are the same build.
//
// The control words are plain text, because platform/*/drivercall.cpp
// writes "in <call>", the channel and "returned" where it may not allocate; a new control word needs
// only a constant below and its case in ChildQuestioner::Expect.
#ifndef ASIOPROBE_APP_CHILDPROTOCOL_H
#define ASIOPROBE_APP_CHILDPROTOCOL_H

#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/driverentry.h"
#include "driver/driverfailure.h"
#include "driver/driverinfo.h"
#include "driver/streamfigures.h"

class ChildProtocol
{
public:
    typedef std::function<void(const std::string& line)> Sink;

    // The control words. kCallPrefix is followed by the call's name,
    // kChannelPrefix by the direction and the index of a channel.
    static constexpr const char* kCallPrefix = "in ";
    static constexpr const char* kChannelPrefix = "channel ";
    static constexpr const char* kReturned = "returned";
    static constexpr const char* kPrinted = "printed";
    // With --stream, after "printed": the stream's figures are sent.
    static constexpr const char* kStreamed = "streamed";
    static constexpr const char* kRelease = "release";
    static constexpr const char* kReleased = "released";

    // The call that driver/stream.cpp names while the stream runs: the
    // tool's own wait, whose time the deadline holds, and no call that a
    // driver might not return from.
    static constexpr const char* kStreamWait = "the stream";

    // A channel word: "channel input 3", "channel output 0". False, and
    // `input` and `index` as they were, for any other line.
    static bool ReadChannelWord(const std::string& line, bool& input, int32_t& index);

    // The entry as the parent's scan found it, so that the child reads no
    // registry of its own.
    static std::string DriverLine(const DriverEntry& entry);
    static bool ReadDriverLine(const std::string& line, DriverEntry& entry);

    // A "details" line, then with `channels` a "channel" line each.
    static void SendAnswers(const DriverInfo& info, bool channels, const Sink& sink);
    static std::string FailureLine(const DriverFailure& failure);

    // What a line from the child held.
    enum Taken
    {
        kRefused,   // none of the lines below, or one that does not read
        kAnswer,    // a "details" or "channel" line, now in the snapshot
        kFailure    // a "failed" line, now in the failure
    };
    // One answer or failure line into the snapshot or the failure, which
    // a refused line leaves as they were. Channels come after their details.
    static Taken TakeLine(const std::string& line, DriverInfo& info, DriverFailure& failure);
    // After the answers, when the child streamed the driver: the figures.
    static std::string StreamLine(const StreamFigures& figures);
    // False, and `figures` as they were, for any other line or one that
    // does not read.
    static bool TakeStreamLine(const std::string& line, StreamFigures& figures);

    // The snapshot holds every channel its counts promise (with channels).
    static bool IsComplete(const DriverInfo& info, bool channels);
};

#endif
