// The stream's arithmetic: the figures worked out from the callbacks'
// rows, and the peaks of every sample layout.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "driver/samplepeak.h"
#include "driver/streamfigures.h"

namespace
{

// Rows of a 48 kHz stream in buffers of 480 (10 ms), at the given times
// in microseconds, each one buffer further on unless a position is given.
std::vector<CallbackRow> Rows(const std::vector<int64_t>& micros,
                              const std::vector<int64_t>& positions = {})
{
    std::vector<CallbackRow> rows;
    for ( size_t i = 0; i < micros.size(); ++i )
    {
        CallbackRow row;
        row.micros = micros[i];
        // The k-th row defaults to position k * 480, so row 3 stands at 1440. A list that is given
        // is indexed by i and so must be at least as long as micros; an entry of -1 makes a row
        // without a position.
        row.position = positions.empty() ? int64_t(i) * 480 : positions[i];
        // The index alternates 0, 1, 0, 1, as a driver switches between the two halves of its
        // double buffer.
        row.index = int32_t(i % 2);
        row.kind = kBufferSwitchTimeInfo;
        rows.push_back(row);
    }
    return rows;
}

// Sets only the nominal rate and buffer size before the computation: 480 / 48000 gives the 10 ms
// period that lateness, the histogram and ppm are judged against in the tests that call this.
StreamFigures Computed(const std::vector<CallbackRow>& rows)
{
    StreamFigures figures;
    figures.sampleRate = 48000;
    figures.bufferSize = 480;
    ComputeCallbackFigures(rows.data(), rows.size(), figures);
    return figures;
}

} // anonymous namespace

TEST(StreamFigures, IntervalsAndLateOnes)
{
    // The period is the mean interval: "uneven" has intervals of 9, 11 and 10.5 ms, so 30.5 / 3 =
    // 10.1666. An interval is late only above 1.5 nominal periods: "a dropout" has 10, 15.001, 10
    // and 30 ms, of which the second and the last count, while 15 ms exactly does not. With fewer
    // than two rows there is no interval, and every figure stays 0.
    const struct
    {
        const char* what;
        std::vector<int64_t> micros;
        double period, min, max;
        uint32_t late;
    } cases[] = {
        { "even", { 0, 10000, 20000, 30000 }, 10.0, 10.0, 10.0, 0 },
        { "uneven", { 0, 9000, 20000, 30500 }, 10.1666, 9.0, 11.0, 0 },
        { "exactly 1.5 periods is not late", { 0, 15000, 25000 }, 12.5, 10.0, 15.0, 0 },
        { "a dropout", { 0, 10000, 25001, 35001, 65001 }, 16.25, 10.0, 30.0, 2 },
        { "one callback has no interval", { 5000 }, 0.0, 0.0, 0.0, 0 },
        { "none", {}, 0.0, 0.0, 0.0, 0 },
    };
    for ( const auto& c : cases )
    {
        const StreamFigures f = Computed(Rows(c.micros));
        EXPECT_NEAR(c.period, f.periodMs, 1e-3) << c.what;
        EXPECT_DOUBLE_EQ(c.min, f.minIntervalMs) << c.what;
        EXPECT_DOUBLE_EQ(c.max, f.maxIntervalMs) << c.what;
        EXPECT_EQ(c.late, f.late) << c.what;
        // Rows are counted even when they give no interval, so a single callback is still one kept
        // callback.
        EXPECT_EQ(c.micros.size(), f.keptCallbacks) << c.what;
    }
}

TEST(StreamFigures, HistogramBinsByNominalPeriods)
{
    // Intervals of 0.2, 0.5, 0.95, 1.0, 1.1, 1.49, 1.5, 2.5 and 4 periods.
    const std::vector<int64_t> micros = { 0, 2000, 7000, 16500, 26500, 37500, 52400, 67400,
                                          92400, 132400 };
    const StreamFigures f = Computed(Rows(micros));
    // The nine intervals fall into the bins in ascending order: 0.95 and 1.0 share bin 4, and 1.1
    // goes to bin 5. The pair 1.49 and 1.5 lands in bins 6 and 7, which pins the edge at 1.5 as
    // belonging to the upper bin. Moving a bin edge means working this row out again.
    const uint32_t expected[kIntervalBins] = { 1, 0, 1, 0, 2, 1, 1, 1, 1, 1 };
    for ( size_t i = 0; i < kIntervalBins; ++i )
        EXPECT_EQ(expected[i], f.intervalHistogram[i]) << "bin " << i;
}

TEST(StreamFigures, MeasuredRateAndPositions)
{
    // The rate is the least-squares slope of position over time, not the distance between the end
    // points. For "a stuck position" the deviations from the means (15 ms, 480 samples) give 14400
    // / 500 = 28.8 samples per ms, hence 28800, where the end points alone would give 32000. The
    // ppm follows from the nominal rate: 28800 / 48000 - 1 is -400000 ppm.
    const struct
    {
        const char* what;
        std::vector<int64_t> micros;
        std::vector<int64_t> positions;
        bool measured;
        double rate, ppm;
        // A step counts as not advancing when it differs from one buffer either way: staying at
        // 480 counts once, and so does the jump from 480 to 1440. Rows at -1 count as missing
        // instead, and fewer than two usable positions leave the rate unmeasured at 0.
        uint32_t notAdvancing, missing;
    } cases[] = {
        { "on time", { 0, 10000, 20000, 30000 }, {}, true, 48000, 0, 0, 0 },
        // 480 samples every 9.9 ms: the device runs fast.
        { "fast clock", { 0, 9900, 19800, 29700 }, {}, true, 48484.848, 10101.01, 0, 0 },
        // Jitter of 400 us around the right pace leaves the fit a little
        // flat: the scatter of the times over their spread, 0.064 %.
        { "jitter", { 400, 9600, 20000, 29600, 40400 }, {}, true, 47969.30, -639.59, 0, 0 },
        { "a stuck position", { 0, 10000, 20000, 30000 }, { 0, 480, 480, 960 }, true,
          28800, -400000, 1, 0 },
        { "no positions", { 0, 10000, 20000 }, { -1, -1, -1 }, false, 0, 0, 0, 3 },
        { "one position", { 0, 10000, 20000 }, { -1, 480, -1 }, false, 0, 0, 0, 2 },
        { "a skipped buffer", { 0, 10000, 20000 }, { 0, 480, 1440 }, true, 72000, 500000, 1, 0 },
        // Far past 32 bits: positions are 64-bit.
        { "large positions", { 0, 10000 }, { 0x100000000LL, 0x100000000LL + 480 }, true, 48000,
          0, 0, 0 },
    };
    for ( const auto& c : cases )
    {
        const StreamFigures f = Computed(Rows(c.micros, c.positions));
        EXPECT_EQ(c.measured, f.rateMeasured) << c.what;
        EXPECT_NEAR(c.rate, f.measuredRate, 0.01) << c.what;
        EXPECT_NEAR(c.ppm, f.ppm, 0.5) << c.what;
        EXPECT_EQ(c.notAdvancing, f.positionsNotAdvancing) << c.what;
        EXPECT_EQ(c.missing, f.positionsMissing) << c.what;
    }
}

TEST(StreamFigures, WithoutANominalRateNothingIsLate)
{
    StreamFigures f;
    // A rate of 0 gives no nominal period to compare with, so the 40 ms interval, four times the
    // other one, is not late and ppm stays 0. The mean interval needs no nominal rate and is still
    // (10 + 40) / 2 = 25 ms.
    f.sampleRate = 0;
    f.bufferSize = 480;
    const std::vector<CallbackRow> rows = Rows({ 0, 10000, 50000 });
    ComputeCallbackFigures(rows.data(), rows.size(), f);
    EXPECT_EQ(0u, f.late);
    EXPECT_DOUBLE_EQ(0.0, f.ppm);
    EXPECT_DOUBLE_EQ(25.0, f.periodMs);
}

TEST(StreamFigures, FailedStepIsTheFirstThatFailed)
{
    // kStreamStepCount stands for "no step failed". Failed() is wider than FailedStep(): a stream
    // without a single callback has failed although no step did. ASE_SUCCESS is a nonzero code
    // that means success, so comparing a result with ASE_OK alone would report a failure here.
    const struct
    {
        const char* what;
        StreamStepKind step;
        ASIOError result;
        uint32_t callbacks;
        StreamStepKind failed;
        bool streamFailed;
    } cases[] = {
        { "all well", kStepStart, ASE_OK, 10, kStreamStepCount, false },
        { "no callback", kStepStart, ASE_OK, 0, kStreamStepCount, true },
        { "createBuffers", kStepCreateBuffers, ASE_HWMalfunction, 0, kStepCreateBuffers, true },
        { "stop", kStepStop, ASE_NotPresent, 10, kStepStop, true },
        { "ASE_SUCCESS is success", kStepDisposeBuffers, ASE_SUCCESS, 10, kStreamStepCount, false },
        { "getClockSources", kStepGetClockSources, ASE_NotPresent, 0, kStepGetClockSources, true },
        { "getLatencies", kStepGetLatencies, ASE_NotPresent, 0, kStepGetLatencies, true },
    };
    for ( const auto& c : cases )
    {
        StreamFigures f;
        // Each case marks one step as called and leaves the others as they are by default, which
        // must not read as failures.
        f.steps[c.step].called = true;
        f.steps[c.step].result = c.result;
        f.callbacks = c.callbacks;
        EXPECT_EQ(c.failed, f.FailedStep()) << c.what;
        EXPECT_EQ(c.streamFailed, f.Failed()) << c.what;
    }
}

TEST(SamplePeak, WidthsOfEveryType)
{
    // Width is the bytes one sample takes in the buffer: the packed 24-bit types 1 and 17 take 3,
    // while the types with 16 to 24 valid bits in a 32-bit word take 4. A width of 0 marks a type
    // whose peak is not measured, including values outside the range of types such as -1 and 41.
    const struct { ASIOSampleType type; int32_t width; } rows[] = {
        { 0, 2 }, { 16, 2 }, { 1, 3 }, { 17, 3 }, { 2, 4 }, { 3, 4 }, { 8, 4 }, { 9, 4 },
        { 10, 4 }, { 11, 4 }, { 18, 4 }, { 19, 4 }, { 24, 4 }, { 25, 4 }, { 26, 4 }, { 27, 4 },
        { 4, 8 }, { 20, 8 }, { 5, 0 }, { 32, 0 }, { 33, 0 }, { 40, 0 }, { -1, 0 }, { 41, 0 },
    };
    for ( const auto& row : rows )
    {
        EXPECT_EQ(row.width, SampleWidth(row.type)) << row.type;
        EXPECT_EQ(row.width != 0, IsPeakMeasured(row.type)) << row.type;
    }
}

TEST(SamplePeak, EveryLayoutInBothByteOrders)
{
    // Each buffer holds a quiet sample, then its loudest, then another; the
    // bytes are as the type lays them out in memory.
    const struct
    {
        const char* what;
        ASIOSampleType type;
        std::vector<unsigned char> bytes;
        // The peak is the largest magnitude over the full scale of the valid bits, not of the
        // container: 0x10000 in an 18-bit type is 0x10000 / 0x20000 = 0.5. The most negative value
        // gives exactly 1.0, so its magnitude must not be taken in its own width, where negating
        // it overflows. Floats are not clamped, hence 2.0.
        double peak;
    } cases[] = {
        { "Int16MSB -16384", 0, { 0x00, 0x01, 0xC0, 0x00, 0x00, 0x02 }, 0.5 },
        { "Int16LSB -16384", 16, { 0x01, 0x00, 0x00, 0xC0, 0x02, 0x00 }, 0.5 },
        { "Int16LSB most negative", 16, { 0x00, 0x80, 0x00, 0x00 }, 1.0 },
        { "Int16LSB most positive", 16, { 0xFF, 0x7F }, 32767.0 / 32768 },
        { "Int24MSB 0x400000", 1, { 0x00, 0x00, 0x01, 0x40, 0x00, 0x00 }, 0.5 },
        { "Int24LSB -0x200000", 17, { 0x01, 0x00, 0x00, 0x00, 0x00, 0xE0 }, 0.25 },
        { "Int32MSB 0x40000000", 2, { 0x40, 0x00, 0x00, 0x00 }, 0.5 },
        { "Int32LSB most negative", 18, { 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00 }, 1.0 },
        { "Int32MSB16 -0x4000", 8, { 0xFF, 0xFF, 0xC0, 0x00 }, 0.5 },
        { "Int32LSB16 0x2000", 24, { 0x00, 0x20, 0x00, 0x00 }, 0.25 },
        { "Int32MSB18 0x10000", 9, { 0x00, 0x01, 0x00, 0x00 }, 0.5 },
        { "Int32LSB18 -0x20000", 25, { 0x00, 0x00, 0xFE, 0xFF }, 1.0 },
        { "Int32MSB20 0x40000", 10, { 0x00, 0x04, 0x00, 0x00 }, 0.5 },
        { "Int32LSB20 0x20000", 26, { 0x00, 0x00, 0x02, 0x00 }, 0.25 },
        { "Int32MSB24 -0x400000", 11, { 0xFF, 0xC0, 0x00, 0x00 }, 0.5 },
        { "Int32LSB24 0x400000", 27, { 0x00, 0x00, 0x40, 0x00 }, 0.5 },
        { "Float32MSB -0.5", 3, { 0xBF, 0x00, 0x00, 0x00 }, 0.5 },
        { "Float32LSB 0.25", 19, { 0x00, 0x00, 0x80, 0x3E }, 0.25 },
        { "Float32LSB above full scale", 19, { 0x00, 0x00, 0x00, 0x40 }, 2.0 },
        { "Float64MSB -0.5", 4, { 0xBF, 0xE0, 0, 0, 0, 0, 0, 0 }, 0.5 },
        { "Float64LSB 0.25", 20, { 0, 0, 0, 0, 0, 0, 0xD0, 0x3F }, 0.25 },
        { "silence", 18, std::vector<unsigned char>(16, 0), 0.0 },
    };
    for ( const auto& c : cases )
    {
        const int32_t width = SampleWidth(c.type);
        // Stops before the division below, which a width of 0 would break.
        ASSERT_GT(width, 0) << c.what;
        // No peak can be negative, so starting at -1 shows that even silence writes its 0.0.
        double peak = -1;
        EXPECT_TRUE(MeasurePeak(c.bytes.data(), int32_t(c.bytes.size()) / width, c.type, peak))
            << c.what;
        EXPECT_DOUBLE_EQ(c.peak, peak) << c.what;
    }
}

TEST(SamplePeak, NaNIsPassedOverAndOtherTypesAreNotMeasured)
{
    // The NaN comes first because a maximum seeded with it would never be replaced: comparisons
    // with NaN are false. The floats are in the host's byte order, so type 19, little-endian, fits
    // only a little-endian machine.
    const float samples[] = { std::nanf(""), 0.125f };
    double peak = -1;
    EXPECT_TRUE(MeasurePeak(samples, 2, 19, peak));
    EXPECT_DOUBLE_EQ(0.125, peak);

    // For a type that is not measured the call returns false and leaves the caller's peak
    // untouched, which the reset to -1 makes visible.
    peak = -1;
    const unsigned char dsd[4] = { 0x69, 0x69, 0x69, 0x69 };
    EXPECT_FALSE(MeasurePeak(dsd, 4, 32, peak));
    EXPECT_DOUBLE_EQ(-1, peak);
}
