/*
 * Receives the driver's calls during a stream and turns them into entries of the served session's
 * record. Both buffer callbacks end in SwitchBuffers, which stamps the arrival, stores a row,
 * measures the inputs and silences the outputs. The session pointer and the two counters are
 * atomics shared by the driver's threads and the thread that runs the stream. ServeStream has to
 * precede createBuffers, and the session may be freed only after EndServing has returned true.
 */
#include "driver/streamcallbacks.h"

#include <cstring>
#include <thread>

#include "driver/samplepeak.h"

namespace
{

std::atomic<StreamSession*> served(nullptr);
std::atomic<int> inProgress(0);
std::atomic<uint32_t> unserved(0);

// Holds the session for one callback, so that EndServing can wait for
// every callback that has taken it.
class ServedSession
{
public:
    ServedSession()
    {
        // Sequentially consistent, as EndServing's store and load are:
        // either EndServing sees this callback in progress, or the
        // callback sees that no session is served any more.
        inProgress.fetch_add(1);
        session = served.load();
        if ( !session )
            unserved.fetch_add(1, std::memory_order_relaxed);
    }
    ~ServedSession() { inProgress.fetch_sub(1); }
    ServedSession(const ServedSession&) = delete;
    ServedSession& operator=(const ServedSession&) = delete;

    // Null when no stream is served, so every user tests it first.
    StreamSession* session;
};

int64_t SamplePosition(StreamSession& session, const ASIOTime* time)
{
    if ( time && (time->timeInfo.flags & kSamplePositionValid) )
    {
        const ASIOSamples& position = time->timeInfo.samplePosition;
        // Clearing the top bit keeps a position from coming out negative, which the figures would
        // read as missing.
        return static_cast<int64_t>(AsioWide(position.hi, position.lo) & INT64_MAX);
    }
    // Zeroed first: a driver is known to fill only the low word.
    ASIOSamples position = { 0, 0 };
    ASIOTimeStamp stamp = { 0, 0 };
    if ( AsioFailed(session.entry->getSamplePositionInCallback(&position, &stamp)) )
        return -1;
    return static_cast<int64_t>(AsioWide(position.hi, position.lo) & INT64_MAX);
}

void SwitchBuffers(int32_t index, const ASIOTime* time, CallbackKind kind)
{
    // Read before the session is taken, so that the work below does not delay the recorded
    // arrival.
    const auto now = std::chrono::steady_clock::now();
    const ServedSession hold;
    if ( !hold.session )
        return;
    StreamSession& session = *hold.session;

    CallbackRow row;
    row.micros = std::chrono::duration_cast<std::chrono::microseconds>(now - session.origin).count();
    row.index = index;
    row.kind = kind;
    row.position = SamplePosition(session, time);
    // A callback after stop leaves no row, which keeps it out of the intervals, but its buffers
    // are still handled below.
    if ( session.stopped.load(std::memory_order_acquire) )
        session.record.AddAfterStop();
    else
        session.record.AddCallback(row);

    // The row is stored by now, so such a callback counts as one too; returning here keeps the
    // index from reaching past the two halves.
    if ( index != 0 && index != 1 )
    {
        session.record.AddBadIndex();
        return;
    }
    const size_t channels = session.buffers.size();
    for ( size_t i = 0; i < channels; ++i )
    {
        void* samples = session.buffers[i].buffers[index];
        if ( !samples )
            continue;
        if ( i < size_t(session.inputs) )
        {
            double peak;
            if ( MeasurePeak(samples, session.bufferSize, session.types[i], peak) )
                session.record.AddPeak(i, peak);
        }
        else if ( session.widths[i] > 0 )
            std::memset(samples, 0, size_t(session.widths[i]) * size_t(session.bufferSize));
    }
    // Comes after the loop, since it tells the driver that the output half is filled.
    if ( session.callOutputReady )
        session.entry->outputReadyInCallback();
}

void ASIOCALLBACK BufferSwitch(int32_t index, ASIOBool)
{
    SwitchBuffers(index, nullptr, kBufferSwitch);
}

ASIOTime* ASIOCALLBACK BufferSwitchTimeInfo(ASIOTime* params, int32_t index, ASIOBool)
{
    SwitchBuffers(index, params, kBufferSwitchTimeInfo);
    return params;
}

void ASIOCALLBACK SampleRateDidChange(ASIOSampleRate rate)
{
    const ServedSession hold;
    if ( hold.session )
        hold.session->record.AddRateChange(rate);
}

// The answers of a host of today. The order does not matter.
struct MessageAnswer
{
    int32_t selector;
    int32_t answer;
};

static const MessageAnswer kMessageAnswers[] = {
    { kAsioEngineVersion, 2 },
    { kAsioResetRequest, 1 },
    { kAsioBufferSizeChange, 1 },
    { kAsioResyncRequest, 1 },
    { kAsioLatenciesChanged, 1 },
    { kAsioSupportsTimeInfo, 1 },
    { kAsioSupportsTimeCode, 0 },
    { kAsioOverload, 1 },
};

const MessageAnswer* FindAnswer(int32_t selector)
{
    for ( const MessageAnswer& row : kMessageAnswers )
    {
        if ( row.selector == selector )
            return &row;
    }
    return nullptr;
}

int32_t ASIOCALLBACK AsioMessage(int32_t selector, int32_t value, void*, double*)
{
    {
        // Held for the count alone: the answer needs no session, so a driver gets the same one
        // before, during and after a stream.
        const ServedSession hold;
        if ( hold.session )
            hold.session->record.AddMessage(selector);
    }
    // Being in the table is what counts as supported, whatever the answer there: asked about
    // kAsioSupportsTimeCode this gives 1, while that selector itself gives 0.
    if ( selector == kAsioSelectorSupported )
        return FindAnswer(value) ? 1 : 0;
    const MessageAnswer* row = FindAnswer(selector);
    return row ? row->answer : 0;
}

ASIOCallbacks callbacks = { BufferSwitch, SampleRateDidChange, AsioMessage, BufferSwitchTimeInfo };

} // anonymous namespace

ASIOCallbacks* StreamCallbacks()
{
    return &callbacks;
}

void ServeStream(StreamSession* session)
{
    unserved.store(0);
    served.store(session);
}

bool EndServing()
{
    // Cleared before the wait, so that callbacks arriving from now on find no session and only
    // those already inside can hold it.
    served.store(nullptr);
    for ( int waited = 0; waited < 1000; ++waited )
    {
        if ( inProgress.load() == 0 )
            return true;
        // Sleeps at least a millisecond a turn, so the whole wait may last somewhat longer than a
        // second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

uint32_t UnservedCallbacks()
{
    return unserved.load(std::memory_order_acquire);
}
