// One test driver's behaviour: what each IASIO call answers. A default
// Script is a driver on which everything succeeds; README.md lists the
// defaults and the text form that parser.h reads.
#ifndef ASIOPROBE_TESTDRIVER_SCRIPT_H
#define ASIOPROBE_TESTDRIVER_SCRIPT_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testdriver/abi.h"

namespace testdriver
{

// Bytes that a call writes into the host's buffer, with or without a
// terminating NUL.
struct Text
{
    std::string bytes;
    bool terminated = true;

    // Writes at most `limit` bytes; returns how many it wrote.
    size_t WriteTo(char* buffer, size_t limit) const;
};

// A result per key, and one for the keys not listed.
template <typename Key>
struct ResultTable
{
    explicit ResultTable(ASIOError fallback) : fallback(fallback) {}

    ASIOError Lookup(const Key& key) const
    {
        const auto it = results.find(key);
        return it == results.end() ? fallback : it->second;
    }

    ASIOError fallback;
    std::map<Key, ASIOError> results;
};

// What getChannelInfo answers for one channel.
struct ChannelRecord
{
    ASIOBool isActive = ASIOTrue;
    int32_t channelGroup = 0;
    ASIOSampleType type = 18;
    Text name;
    ASIOError result = ASE_OK;
    bool crashes = false;
};

// A line of the script about one channel sets only some fields; the others
// come from the default record of its direction.
struct ChannelOverride
{
    std::optional<ASIOBool> isActive;
    std::optional<int32_t> channelGroup;
    std::optional<ASIOSampleType> type;
    std::optional<Text> name;
    std::optional<ASIOError> result;
    std::optional<bool> crashes;

    void ApplyTo(ChannelRecord& target) const;
};

// Something a call does to its host before it answers: never return
// (hang) or not for a while (sleep), end the process (exit, or _Exit
// without exit handlers, or a crash), close the host's standard output, set the
// process locale or the rounding mode, remove a file or append to one,
// print to standard output through the C library or the system, or start
// a thread that crashes a while after the call has returned.
struct Misdeed
{
    enum Kind { Hang, Sleep, Exit, QuickExit, CloseStdout, SetLocale, Rounding, Remove, Append,
                Print, WriteStdout, CrashThread, Crash };

    Kind kind;
    int32_t value = 0;     // the exit status; the rounding mode (FE_*); milliseconds
    std::string text;      // the locale's name; the file's path; what is printed
    std::string data;      // what is appended
};

// What getClockSources answers for one source.
struct ClockSourceRecord
{
    int32_t index = 0;
    int32_t associatedChannel = -1;
    int32_t associatedGroup = -1;
    ASIOBool isCurrent = ASIOFalse;
    Text name;
};

// Something the driver's thread does to the host after a number of
// callbacks: a message, a rate change, a crash or a hang.
struct StreamEvent
{
    enum Kind { Message, RateChange, Crash, Hang };

    Kind kind;
    int32_t after = 0;      // callbacks made before it
    int32_t selector = 0;
    int32_t value = 0;
    double rate = 0;
};

// How the driver streams between start and stop, from a thread of its own
// at the rate and buffer size of its facts.
struct StreamScript
{
    enum Callback { Auto, Plain, TimeInfo };

    // Auto: bufferSwitchTimeInfo when the host says it supports time info.
    Callback callback = Auto;
    double ppm = 0;                 // the device's clock against the nominal rate
    int32_t jitterMicros = 0;       // each callback up to this early or late
    std::map<int32_t, int32_t> gaps;    // after callback N: a dropout of M ms
    int32_t stopAfter = -1;         // no callback after N; -1 never stops
    int32_t stuckAfter = -1;        // the position stays after N callbacks
    std::vector<StreamEvent> events;
    std::map<int32_t, double> inputPeaks;   // input channel: its peak in dBFS
    // asioMessage(kAsioSelectorSupported, S) and asioMessage(S, V) asked in
    // createBuffers, after the questions every stream asks.
    std::vector<std::pair<int32_t, int32_t>> asks;

    // The quirks of real drivers.
    bool callbackInStart = false;   // one callback on the calling thread inside start
    bool noWaitInStop = false;      // stop returns at once; one callback comes later
    bool lowWordOnly = false;       // getSamplePosition writes the low words only
    bool ignoreRoom = false;        // getClockSources writes every source whatever the room
};

struct Script
{
    Script();

    // The record of channel `index`, its name's placeholders filled in.
    ChannelRecord Channel(bool input, int32_t index) const;

    bool initCrashes = false;
    ASIOBool initResult = ASIOTrue;
    int32_t version = 1;
    Text driverName;
    Text errorMessage;

    int32_t inputs = 2, outputs = 2;
    ASIOError channelsResult = ASE_OK;

    int32_t minSize = 64, maxSize = 2048, preferredSize = 256, granularity = -1;
    ASIOError bufferSizeResult = ASE_OK;

    ASIOSampleRate sampleRate = 48000;
    ASIOError sampleRateResult = ASE_OK;

    int32_t inputLatency = 0, outputLatency = 0;
    ASIOError latenciesResult = ASE_OK;

    ASIOError outputReadyResult = ASE_OK;

    ResultTable<double> canSampleRate{ASE_OK};
    ResultTable<int32_t> future{ASE_SUCCESS};
    ResultTable<ASIOIoFormatType> ioFormat{ASE_SUCCESS};

    // Indexed by isInput: [0] outputs, [1] inputs.
    ChannelRecord defaultChannel[2];
    std::map<std::pair<bool, int32_t>, ChannelOverride> channels;

    ASIOError clockSourcesResult = ASE_OK;
    std::vector<ClockSourceRecord> clockSources;
    bool clockSourcesScripted = false;  // the first clockSource line drops the default
    ASIOError createBuffersResult = ASE_OK;
    ASIOError startResult = ASE_OK;
    ASIOError stopResult = ASE_OK;
    ASIOError disposeBuffersResult = ASE_OK;
    ASIOError samplePositionResult = ASE_OK;
    // What getLatencies answers once the buffers exist, when set.
    std::optional<std::pair<int32_t, int32_t>> streamLatencies;
    ASIOError streamLatenciesResult = ASE_OK;
    StreamScript stream;

    // By operation (the IASIO method's name), in the script's order.
    std::multimap<std::string, Misdeed> misdeeds;

    // Once an instance of this script is made, the library faults when the
    // process ends (module.h's CrashAtExit), as a driver whose exit code is
    // broken does.
    bool crashAtExit = false;
};

// "%n" becomes index + 1 and "%%" a single "%"; any other "%" stays.
std::string ExpandChannelName(const std::string& name, int32_t index);

} // namespace testdriver

#endif
