#include "driver/stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "driver/drivercall.h"
#include "driver/drivertext.h"
#include "driver/samplepeak.h"
#include "driver/streamcallbacks.h"
#include "platform/streamwait.h"

namespace
{

// Rows beyond this many are counted, not kept: 6 MB, a minute at 192 kHz
// in buffers of 64 samples.
const size_t kMaxRows = size_t(1) << 18;

size_t RowCapacity(const StreamSettings& settings)
{
    const double perSecond = settings.bufferSize > 0 ? settings.sampleRate / settings.bufferSize : 0;
    if ( !std::isfinite(perSecond) || perSecond <= 0 )
        return 4096;
    // Twice as many as are due, for a driver whose clock runs fast.
    const double due = 2.0 * perSecond * settings.seconds + 64;
    return due >= double(kMaxRows) ? kMaxRows : size_t(due);
}

bool ReadClockSources(DriverEntry& entry, StreamFigures& figures)
{
    // Zeroed slack behind the room: a driver is known to write all its
    // sources whatever room it is given.
    ASIOClockSource sources[2 * kClockSourceRoom];
    std::memset(sources, 0, sizeof(sources));
    int32_t count = kClockSourceRoom;
    StreamStep& step = figures.steps[kStepGetClockSources];
    step.called = true;
    step.result = entry.getClockSources(sources, &count);
    if ( AsioFailed(step.result) )
        return false;
    figures.clockSourceCount = count;
    const int32_t read = std::max(0, std::min(count, kClockSourceRoom));
    for ( int32_t i = 0; i < read; ++i )
    {
        ClockSourceFigure source;
        source.index = sources[i].index;
        source.associatedChannel = sources[i].associatedChannel;
        source.associatedGroup = sources[i].associatedGroup;
        source.current = sources[i].isCurrentSource != ASIOFalse;
        source.name = ConvertDriverText(sources[i].name, sizeof(sources[i].name));
        source.rejectedName = RejectedDriverText(sources[i].name, sizeof(sources[i].name),
                                                 source.name);
        figures.clockSources.push_back(source);
    }
    return true;
}

void PrepareSession(DriverEntry& entry, const StreamSettings& settings, StreamSession& session)
{
    session.entry = &entry;
    session.inputs = int32_t(settings.inputTypes.size());
    session.bufferSize = settings.bufferSize;
    session.callOutputReady = settings.outputReady;
    for ( size_t i = 0; i < settings.inputTypes.size() + settings.outputTypes.size(); ++i )
    {
        const bool input = i < settings.inputTypes.size();
        ASIOBufferInfo info;
        info.isInput = input ? ASIOTrue : ASIOFalse;
        info.channelNum = int32_t(input ? i : i - settings.inputTypes.size());
        info.buffers[0] = info.buffers[1] = nullptr;
        session.buffers.push_back(info);
        const ASIOSampleType type = input ? settings.inputTypes[i]
                                          : settings.outputTypes[i - settings.inputTypes.size()];
        session.types.push_back(type);
        session.widths.push_back(SampleWidth(type));
    }
    session.record.Prepare(RowCapacity(settings), settings.inputTypes.size());
}

// Zero bytes in both halves of every output of a known width; an output
// of another type is left as the driver gave it.
void SilenceOutputs(StreamSession& session)
{
    for ( size_t i = size_t(session.inputs); i < session.buffers.size(); ++i )
    {
        for ( void* half : session.buffers[i].buffers )
        {
            if ( half && session.widths[i] > 0 && session.bufferSize > 0 )
                std::memset(half, 0, size_t(session.widths[i]) * size_t(session.bufferSize));
        }
    }
}

void Record(StreamFigures& figures, StreamStepKind step, ASIOError result)
{
    figures.steps[step].called = true;
    figures.steps[step].result = result;
}

// From silence in the outputs to stop: stop always follows a start that
// succeeded.
void Start(DriverEntry& entry, const StreamSettings& settings, StreamSession& session,
           StreamFigures& figures)
{
    SilenceOutputs(session);
    session.origin = std::chrono::steady_clock::now();
    const ASIOError started = entry.start();
    Record(figures, kStepStart, started);
    if ( AsioFailed(started) )
        return;
    {
        // The driver's own thread runs now: a crash or an exit there is
        // reported as this step's.
        const DriverCall call(entry.GetName(), "the stream");
        platform::WaitDispatchingMessages(1000LL * settings.seconds);
    }
    const auto stopping = std::chrono::steady_clock::now();
    Record(figures, kStepStop, entry.stop());
    session.stopped.store(true);
    figures.elapsedSeconds = std::chrono::duration<double>(stopping - session.origin).count();
    if ( settings.bufferSize > 0 )
        figures.expectedCallbacks = figures.elapsedSeconds * settings.sampleRate / settings.bufferSize;
}

void TakeRecord(const StreamSession& session, StreamFigures& figures)
{
    const StreamRecord& record = session.record;
    figures.callbacks = uint32_t(record.Callbacks());
    figures.afterStop = uint32_t(record.AfterStop());
    figures.badIndex = uint32_t(record.BadIndex());
    for ( int32_t i = 0; i < kCountedSelectors; ++i )
        figures.messages[i] = record.Messages(i);
    figures.rateChanges = record.RateChanges();
    figures.lastRateChange = record.LastRate();
    for ( int32_t i = 0; i < session.inputs; ++i )
        figures.peaks[i] = record.Peak(i);
    ComputeCallbackFigures(record.Rows(), record.KeptRows(), figures);
}

} // anonymous namespace

bool RunStream(DriverEntry& entry, const StreamSettings& settings, StreamFigures& figures)
{
    figures = StreamFigures();
    figures.sampleRate = settings.sampleRate;
    figures.bufferSize = settings.bufferSize;
    figures.inputs = int32_t(settings.inputTypes.size());
    figures.outputs = int32_t(settings.outputTypes.size());
    figures.seconds = settings.seconds;
    // Every input has its peak, also when the stream ends before start.
    for ( ASIOSampleType type : settings.inputTypes )
    {
        figures.peakMeasured.push_back(IsPeakMeasured(type));
        figures.peaks.push_back(0.0);
    }

    if ( !ReadClockSources(entry, figures) )
        return false;

    std::unique_ptr<StreamSession> session(new StreamSession);
    PrepareSession(entry, settings, *session);
    ServeStream(session.get());
    const ASIOError created = entry.createBuffers(session->buffers.data(),
                                                  int32_t(session->buffers.size()),
                                                  settings.bufferSize, StreamCallbacks());
    Record(figures, kStepCreateBuffers, created);
    if ( !AsioFailed(created) )
    {
        const ASIOError latencies = entry.getLatencies(&figures.inputLatency, &figures.outputLatency);
        Record(figures, kStepGetLatencies, latencies);
        if ( !AsioFailed(latencies) )
            Start(entry, settings, *session, figures);
        Record(figures, kStepDisposeBuffers, entry.disposeBuffers());
    }
    const bool ended = EndServing();
    figures.afterDispose = UnservedCallbacks();
    TakeRecord(*session, figures);
    // A callback still inside the driver may use the session yet.
    if ( !ended )
        session.release();
    return !figures.Failed();
}
