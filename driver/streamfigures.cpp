/*
 * Works out a stream's figures from its recorded rows, and names its steps and message selectors.
 * ComputeCallbackFigures goes through the rows once, comparing each with the one before, and
 * leaves the sample rate to FitRate. It reads the nominal rate and buffer size from the same
 * figures it fills, so these must be set first. Failed likewise needs the steps and the callback
 * count filled in.
 */
#include "driver/streamfigures.h"

#include <algorithm>
#include <cmath>

#include <wx/defs.h>

// Must stay ascending, since BinOf stops at the first bound above its value.
const double kIntervalBinBounds[kIntervalBins - 1] = {
    0.25, 0.5, 0.75, 0.9, 1.1, 1.25, 1.5, 2.0, 3.0
};

namespace
{

// In StreamStepKind's order.
static const char* const kStreamStepNames[kStreamStepCount] = {
    "getClockSources", "createBuffers", "getLatencies", "start", "stop", "disposeBuffers"
};

// Row s names selector s; row 0 is no selector.
static const char* const kSelectorNames[kCountedSelectors] = {
    nullptr, "kAsioSelectorSupported", "kAsioEngineVersion", "kAsioResetRequest",
    "kAsioBufferSizeChange", "kAsioResyncRequest", "kAsioLatenciesChanged",
    "kAsioSupportsTimeInfo", "kAsioSupportsTimeCode", "kAsioMMCCommand",
    "kAsioSupportsInputMonitor", "kAsioSupportsInputGain", "kAsioSupportsInputMeter",
    "kAsioSupportsOutputGain", "kAsioSupportsOutputMeter", "kAsioOverload"
};

// An interval equal to a bound goes to the bin above it: 1.0 periods passes four bounds and lands
// in bin 4, 1.5 lands in bin 7, and 3.0 or more in bin 9.
size_t BinOf(double periods)
{
    size_t bin = 0;
    while ( bin < kIntervalBins - 1 && periods >= kIntervalBinBounds[bin] )
        ++bin;
    return bin;
}

// The least-squares slope of the positions over the time, in samples a
// second: every callback counts, so one late arrival moves it little.
bool FitRate(const CallbackRow* rows, size_t count, double& rate)
{
    size_t used = 0;
    int64_t firstMicros = 0, firstPosition = 0;
    double sumT = 0, sumP = 0, sumTT = 0, sumTP = 0;
    for ( size_t i = 0; i < count; ++i )
    {
        if ( rows[i].position < 0 )
            continue;
        // Times and positions are taken relative to the first usable row, which keeps the squared
        // sums small enough for a double to hold them precisely.
        if ( used == 0 )
        {
            firstMicros = rows[i].micros;
            firstPosition = rows[i].position;
        }
        const double t = (rows[i].micros - firstMicros) / 1e6;
        const double p = static_cast<double>(rows[i].position - firstPosition);
        sumT += t;
        sumP += p;
        sumTT += t * t;
        sumTP += t * p;
        ++used;
    }
    if ( used < 2 )
        return false;
    const double n = static_cast<double>(used);
    const double spread = sumTT - sumT * sumT / n;
    // Zero when all the times are equal, where no slope exists and the division would fail.
    if ( spread <= 0 )
        return false;
    // Positions 0, 480 and 960 at 0, 0.01 and 0.02 s give (24 - 14.4) / 0.0002 = 48000.
    rate = (sumTP - sumT * sumP / n) / spread;
    return true;
}

} // anonymous namespace

const char* StreamStepName(StreamStepKind step)
{
    return step >= 0 && step < kStreamStepCount ? kStreamStepNames[step] : "";
}

const char* MessageSelectorName(int32_t selector)
{
    return selector > 0 && selector < kCountedSelectors ? kSelectorNames[selector] : nullptr;
}

// Goes in the order of the steps, so a failed start is reported even if disposeBuffers failed
// after it.
StreamStepKind StreamFigures::FailedStep() const
{
    for ( int i = 0; i < kStreamStepCount; ++i )
    {
        const StreamStepKind step = static_cast<StreamStepKind>(i);
        if ( steps[i].called && AsioFailed(steps[i].result) )
            return step;
    }
    return kStreamStepCount;
}

bool StreamFigures::Failed() const
{
    return FailedStep() != kStreamStepCount || callbacks == 0;
}

void ComputeCallbackFigures(const CallbackRow* rows, size_t count, StreamFigures& figures)
{
    figures.keptCallbacks = static_cast<uint32_t>(count);
    figures.plainCallbacks = 0;
    figures.timeInfoCallbacks = 0;
    figures.positionsMissing = 0;
    figures.positionsNotAdvancing = 0;
    figures.late = 0;
    std::fill(std::begin(figures.intervalHistogram), std::end(figures.intervalHistogram), 0u);
    figures.periodMs = figures.minIntervalMs = figures.maxIntervalMs = 0.0;

    // Without a usable rate and size the histogram, the late count and ppm stay zero; the
    // intervals in milliseconds are still worked out.
    const bool nominal = figures.sampleRate > 0 && figures.bufferSize > 0
        && std::isfinite(figures.sampleRate);
    const double nominalMs = nominal ? 1000.0 * figures.bufferSize / figures.sampleRate : 0.0;
    for ( size_t i = 0; i < count; ++i )
    {
        if ( rows[i].kind == kBufferSwitchTimeInfo )
            ++figures.timeInfoCallbacks;
        else
            ++figures.plainCallbacks;
        if ( rows[i].position < 0 )
            ++figures.positionsMissing;
        if ( i == 0 )
            continue;

        const double interval = (rows[i].micros - rows[i - 1].micros) / 1000.0;
        // The first interval sets both extremes, as the zero they start from would otherwise stand
        // as the minimum.
        if ( i == 1 || interval < figures.minIntervalMs )
            figures.minIntervalMs = interval;
        if ( i == 1 || interval > figures.maxIntervalMs )
            figures.maxIntervalMs = interval;
        if ( nominal )
        {
            ++figures.intervalHistogram[BinOf(interval / nominalMs)];
            // Strictly above, so an interval of exactly 1.5 periods is in bin 7 but not late.
            if ( interval > 1.5 * nominalMs )
                ++figures.late;
        }
        // Counts a jump as well as a standstill: with buffers of 512 samples, steps of 0 and of
        // 1024 both count. A row without a position is compared with neither neighbour.
        if ( rows[i].position >= 0 && rows[i - 1].position >= 0
             && rows[i].position - rows[i - 1].position != figures.bufferSize )
            ++figures.positionsNotAdvancing;
    }
    // The mean over count - 1 intervals: four rows spanning 32 ms give 32 / 3, about 10.67 ms.
    if ( count >= 2 )
        figures.periodMs = (rows[count - 1].micros - rows[0].micros) / 1000.0 / (count - 1);

    figures.rateMeasured = FitRate(rows, count, figures.measuredRate);
    if ( !figures.rateMeasured )
        figures.measuredRate = 0.0;
    // A measured 48004.8 against a nominal 48000 gives 100 ppm; a positive value means the sample
    // clock runs fast against the steady clock.
    figures.ppm = figures.rateMeasured && nominal
        ? (figures.measuredRate / figures.sampleRate - 1.0) * 1e6 : 0.0;
}
