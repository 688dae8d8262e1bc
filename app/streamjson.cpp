/*
 * Turns a stream's figures into one JSON object, with a helper for each larger nested part. A
 * measurement that was not made or is not finite becomes null, so that a reader can tell it from a
 * real 0. StreamJson writes the settings, steps, clock sources and latencies first, and adds the
 * callback figures only when start succeeded. Keys appear in the order they are assigned, so
 * moving an assignment moves its key in the document.
 */
#include "app/streamjson.h"

#include <cmath>

#include "driver/asioerror.h"
#include "platform/unicode.h"

namespace
{

// JSON has no number for what is not finite.
JsonValue Number(double value)
{
    return std::isfinite(value) ? JsonValue(value) : JsonValue(nullptr);
}

JsonValue Steps(const StreamFigures& f)
{
    // Made an array at once: a default JsonValue is null and would stay null if no step was
    // called.
    JsonValue steps = JsonValue::array();
    for ( int i = 0; i < kStreamStepCount; ++i )
    {
        // The result of a step that was not called says nothing, so the step is left out rather
        // than listed with it.
        if ( !f.steps[i].called )
            continue;
        // The name is null for a code without one, and a string must not be built from a null
        // pointer. The number is in "result" either way.
        const char* name = FindAsioErrorName(f.steps[i].result);
        steps.push_back({ { "call", StreamStepName(StreamStepKind(i)) },
                          { "result", f.steps[i].result },
                          { "resultName", name ? JsonValue(name) : JsonValue(nullptr) } });
    }
    return steps;
}

JsonValue ClockSources(const StreamFigures& f)
{
    JsonValue sources = JsonValue::array();
    for ( const ClockSourceFigure& source : f.clockSources )
        sources.push_back({ { "index", source.index },
                            { "associatedChannel", source.associatedChannel },
                            { "associatedGroup", source.associatedGroup },
                            { "current", source.current },
                            { "name", platform::JsonText(source.name) } });
    // "count" is kept apart from the list because the driver can report more sources than are
    // listed.
    return { { "count", f.clockSourceCount }, { "sources", sources } };
}

JsonValue Histogram(const StreamFigures& f)
{
    JsonValue bins = JsonValue::array();
    // A bin is named by its upper bound in periods. The last one is open and gets null, and the
    // test on i + 1 keeps the bounds table from being read for it.
    for ( size_t i = 0; i < kIntervalBins; ++i )
        bins.push_back({ { "belowPeriods", i + 1 < kIntervalBins ? JsonValue(kIntervalBinBounds[i])
                                                                 : JsonValue(nullptr) },
                         { "count", f.intervalHistogram[i] } });
    return bins;
}

JsonValue Messages(const StreamFigures& f)
{
    // Selectors with a count of 0 are left out, so a stream without messages gives an empty
    // object, not null.
    JsonValue messages = JsonValue::object();
    for ( int32_t selector = 1; selector < kCountedSelectors; ++selector )
        if ( f.messages[selector] )
            messages[MessageSelectorName(selector)] = f.messages[selector];
    if ( f.messages[0] )
        messages["other"] = f.messages[0];
    return messages;
}

JsonValue Peaks(const DriverInfo& info, const StreamFigures& f)
{
    JsonValue peaks = JsonValue::array();
    for ( size_t i = 0; i < f.peaks.size(); ++i )
    {
        // A channel beyond the end of peakMeasured counts as not measured.
        const bool measured = i < f.peakMeasured.size() && f.peakMeasured[i];
        const double peak = f.peaks[i];
        // A measured peak of 0.5 gives 20 * log10(0.5), about -6.02 dBFS. A measured peak of 0
        // keeps its 0 in "peak" but has null in "dbfs", as the logarithm of 0 is not finite.
        // Without a measurement both are null.
        peaks.push_back({ { "channel", i },
                          { "name", i < info.inputChannels.GetCount()
                                        ? JsonValue(platform::JsonText(info.inputChannels[i].name))
                                        : JsonValue(nullptr) },
                          { "measured", measured },
                          { "peak", measured ? Number(peak) : JsonValue(nullptr) },
                          { "dbfs", measured && peak > 0 ? Number(20 * std::log10(peak))
                                                         : JsonValue(nullptr) } });
    }
    return peaks;
}

} // anonymous namespace

JsonValue StreamJson(const DriverInfo& info, const StreamFigures& f)
{
    // kStreamStepCount is one past the last step and stands for "none failed", which becomes null
    // in "failedStep".
    const StreamStepKind failed = f.FailedStep();
    const bool started = f.steps[kStepStart].called && !AsioFailed(f.steps[kStepStart].result);
    JsonValue stream = JsonValue::object();
    stream["seconds"] = f.seconds;
    stream["sampleRate"] = Number(f.sampleRate);
    stream["bufferSize"] = f.bufferSize;
    stream["inputs"] = f.inputs;
    stream["outputs"] = f.outputs;
    stream["failed"] = f.Failed();
    stream["failedStep"] = failed != kStreamStepCount ? JsonValue(StreamStepName(failed))
                                                      : JsonValue(nullptr);
    stream["steps"] = Steps(f);
    stream["clockSources"] = AsioFailed(f.steps[kStepGetClockSources].result)
        ? JsonValue(nullptr) : ClockSources(f);
    const StreamStep& latencies = f.steps[kStepGetLatencies];
    stream["latencies"] = latencies.called && !AsioFailed(latencies.result)
        ? JsonValue({ { "input", f.inputLatency }, { "output", f.outputLatency } })
        : JsonValue(nullptr);
    // The keys below are absent, not null or 0, for a stream that did not start, so a reader must
    // test for them.
    if ( !started )
        return stream;
    stream["elapsedSeconds"] = Number(f.elapsedSeconds);
    stream["callbacks"] = { { "count", f.callbacks },
                            { "expected", Number(f.expectedCallbacks) },
                            { "recorded", f.keptCallbacks },
                            { "bufferSwitch", f.plainCallbacks },
                            { "bufferSwitchTimeInfo", f.timeInfoCallbacks },
                            { "afterStop", f.afterStop },
                            { "afterDisposeBuffers", f.afterDispose },
                            { "wrongBufferIndex", f.badIndex } };
    stream["intervals"] = { { "periodMs", Number(f.periodMs) },
                            { "minMs", Number(f.minIntervalMs) },
                            { "maxMs", Number(f.maxIntervalMs) },
                            { "late", f.late },
                            { "histogram", Histogram(f) } };
    stream["sampleClock"] = { { "measuredRate", f.rateMeasured ? Number(f.measuredRate)
                                                               : JsonValue(nullptr) },
                              { "ppm", f.rateMeasured ? Number(f.ppm) : JsonValue(nullptr) },
                              { "positionsMissing", f.positionsMissing },
                              { "positionsNotAdvancing", f.positionsNotAdvancing } };
    stream["messages"] = Messages(f);
    // The last rate means something only after a change, so it is null while the count is 0.
    stream["sampleRateDidChange"] = { { "count", f.rateChanges },
                                      { "lastRate", f.rateChanges ? Number(f.lastRateChange)
                                                                  : JsonValue(nullptr) } };
    stream["inputPeaks"] = Peaks(info, f);
    return stream;
}
