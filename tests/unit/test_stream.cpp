// A stream of the scripted test driver through DriverEntry: the sequence of
// steps and what the record makes of the quirks real drivers have.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/driverentry.h"
#include "driver/stream.h"
#include "platform/com.h"
#include "scopedenv.h"
#include "tempdir.h"

namespace
{

const char kClsid[] = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";

typedef std::vector<std::string> Lines;

// Streams a driver of the script for a second, at 48 kHz in buffers of 480
// samples (100 callbacks a second), two inputs and two outputs of 32-bit
// integers.
struct StreamRun
{
    explicit StreamRun(const std::string& script)
        : dir("asioprobe-stream"), env("ASIOPROBE_TESTDRIVER_DIR", dir.Path().c_str())
    {
        std::ofstream(dir.Path() + "/" + kClsid + ".script")
            << "sampleRate 48000\nbufferSize 64 2048 480 -1\n" << script;
        CoInitialize(nullptr);
        DriverEntry entry;
        entry.Describe("Sample", kClsid, ASIOPROBE_TESTDRIVER, 64);
        platform::SetServerPath(kClsid, ASIOPROBE_TESTDRIVER);
        loaded = entry.LoadDriver(nullptr) == ASE_OK;
        StreamSettings settings;
        settings.sampleRate = 48000;
        settings.bufferSize = 480;
        settings.inputTypes = { 18, 18 };
        settings.outputTypes = { 18, 18 };
        settings.outputReady = true;
        settings.seconds = 1;
        streamed = loaded && RunStream(entry, settings, figures);
        entry.UnloadDriver();
        CoUninitialize();
        std::ifstream in(dir.Path() + "/" + kClsid + ".trace");
        for ( std::string line; std::getline(in, line); )
            trace.push_back(line);
    }

    // The trace's line that starts so, empty when there is none.
    std::string Line(const std::string& start) const
    {
        for ( const std::string& line : trace )
            if ( line.compare(0, start.size(), start) == 0 )
                return line;
        return std::string();
    }

    TempDir dir;
    ScopedEnv env;
    bool loaded = false;
    bool streamed = false;
    StreamFigures figures;
    Lines trace;
};

std::string Steps(const StreamFigures& figures)
{
    std::string text;
    for ( int i = 0; i < kStreamStepCount; ++i )
        if ( figures.steps[i].called )
            text += std::string(text.empty() ? "" : " ") + StreamStepName(StreamStepKind(i)) + "="
                + std::to_string(figures.steps[i].result);
    return text;
}

} // anonymous namespace

TEST(Stream, StepsEndAtAFailureButAlwaysUndo)
{
    const struct
    {
        const char* script;
        bool streamed;
        const char* steps;
    } cases[] = {
        { "", true, "getClockSources=0 createBuffers=0 getLatencies=0 start=0 stop=0 disposeBuffers=0" },
        { "createBuffers -999\n", false, "getClockSources=0 createBuffers=-999" },
        { "start -995\n", false, "getClockSources=0 createBuffers=0 getLatencies=0 start=-995 disposeBuffers=0" },
        { "stop -999\n", false, "getClockSources=0 createBuffers=0 getLatencies=0 start=0 stop=-999 disposeBuffers=0" },
        { "disposeBuffers -997\n", false, "getClockSources=0 createBuffers=0 getLatencies=0 start=0 stop=0 disposeBuffers=-997" },
        // The two questions end it as well.
        { "getClockSources -1000\n", false, "getClockSources=-1000" },
        { "streamLatencies 1 2 -1000\n", false,
          "getClockSources=0 createBuffers=0 getLatencies=-1000 disposeBuffers=0" },
        { "stream none\n", false, "getClockSources=0 createBuffers=0 getLatencies=0 start=0 stop=0 disposeBuffers=0" },
    };
    for ( const auto& c : cases )
    {
        const StreamRun run(c.script);
        ASSERT_TRUE(run.loaded) << c.script;
        EXPECT_EQ(c.streamed, run.streamed) << c.script;
        EXPECT_EQ(c.steps, Steps(run.figures)) << c.script;
        if ( run.figures.steps[kStepStart].called && !AsioFailed(run.figures.steps[kStepStart].result) )
        {
            EXPECT_NE("", run.Line("stop -> ")) << c.script;
        }
    }
}

TEST(Stream, AStreamIsMeasured)
{
    const StreamRun run("stream input 0 -6\nstreamLatencies 600 700\n"
                        "clockSource 0 -1 -1 1 \"Internal\"\nclockSource 1 0 0 0 \"S/PDIF\"\n"
                        "stream message 10 3\nstream rateChange 20 44100\n");
    ASSERT_TRUE(run.streamed);
    const StreamFigures& f = run.figures;
    EXPECT_NEAR(100.0, f.expectedCallbacks, 5.0);
    // The driver's thread runs on a machine that may be busy with other
    // tests: a callback may come late, but the thread catches up, and an
    // interval counter that counted every callback late would fail here.
    EXPECT_NEAR(f.expectedCallbacks, f.callbacks, 10.0);
    EXPECT_EQ(f.callbacks, f.keptCallbacks);
    EXPECT_EQ(f.callbacks, f.timeInfoCallbacks);
    EXPECT_EQ(0u, f.afterStop);
    EXPECT_NEAR(10.0, f.periodMs, 0.5);
    EXPECT_LT(f.late, f.callbacks / 4);
    EXPECT_TRUE(f.rateMeasured);
    // A sanitized build on a busy machine takes the callbacks' times late
    // now and then, which tilts the slope by a few thousand ppm at most; a
    // rate worked out in the wrong unit is off by far more.
    EXPECT_NEAR(0.0, f.ppm, 20000.0);
    EXPECT_EQ(0u, f.positionsNotAdvancing);
    EXPECT_EQ(600, f.inputLatency);
    EXPECT_EQ(700, f.outputLatency);
    ASSERT_EQ(2u, f.clockSources.size());
    EXPECT_EQ("S/PDIF", f.clockSources[1].name);
    EXPECT_TRUE(f.clockSources[0].current);
    EXPECT_EQ(1u, f.messages[kAsioResetRequest]);
    EXPECT_EQ(1u, f.rateChanges);
    EXPECT_EQ(44100.0, f.lastRateChange);
    ASSERT_EQ(2u, f.peaks.size());
    EXPECT_NEAR(0.501, f.peaks[0], 0.001);
    EXPECT_EQ(0.0, f.peaks[1]);
    EXPECT_EQ("asioMessage 3 0 -> 1", run.Line("asioMessage 3 "));
    // The driver saw silence in every output it handed out.
    EXPECT_NE(std::string::npos, run.Line("stop -> 0 ").find(" outputs=silent")) << run.Line("stop");
}

TEST(Stream, QuirksAreMeasuredNotFatal)
{
    {
        const StreamRun run("stream callbackInStart\nstream callback plain\n");
        ASSERT_TRUE(run.streamed);
        EXPECT_EQ(run.figures.callbacks, run.figures.plainCallbacks);
        EXPECT_EQ(0, run.figures.steps[kStepStart].result);
        EXPECT_EQ(0u, run.figures.positionsMissing);
    }
    {
        const StreamRun run("stream noWaitInStop\n");
        ASSERT_TRUE(run.streamed);
        EXPECT_EQ(1u, run.figures.afterStop);
        EXPECT_EQ(0u, run.figures.afterDispose);
    }
    {
        // The tool zeroes the high words, so a driver that writes only the
        // low ones still gives the right positions.
        const StreamRun run("stream lowWordOnly\nstream callback plain\n");
        ASSERT_TRUE(run.streamed);
        EXPECT_TRUE(run.figures.rateMeasured);
        EXPECT_NEAR(48000.0, run.figures.measuredRate, 100.0);
    }
    {
        std::string sources;
        for ( int i = 0; i < 40; ++i )
            sources += "clockSource " + std::to_string(i) + " -1 -1 0 \"Source\"\n";
        const StreamRun run(sources + "stream ignoreRoom\n");
        EXPECT_TRUE(run.streamed);
        EXPECT_EQ(40, run.figures.clockSourceCount);
        EXPECT_EQ(size_t(kClockSourceRoom), run.figures.clockSources.size());
        EXPECT_EQ("getClockSources room=32 -> 0 count=40 wrote=40", run.Line("getClockSources"));
    }
}
