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
// without exit handlers), close the host's standard output, set the
// process locale or the rounding mode, remove a file or append to one,
// print to standard output through the C library or the system, or start
// a thread that crashes a while after the call has returned.
struct Misdeed
{
    enum Kind { Hang, Sleep, Exit, QuickExit, CloseStdout, SetLocale, Rounding, Remove, Append,
                Print, WriteStdout, CrashThread };

    Kind kind;
    int32_t value = 0;     // the exit status; the rounding mode (FE_*); milliseconds
    std::string text;      // the locale's name; the file's path; what is printed
    std::string data;      // what is appended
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
