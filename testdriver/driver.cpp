// Out-values are written as scripted whatever the result, so that tests can
// check that a host ignores them after a failure. A null out-pointer is not
// written and shows as "null" in the trace.
#include "testdriver/driver.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "testdriver/module.h"
#include "testdriver/server.h"

namespace testdriver
{

namespace
{

// Read through a volatile pointer the compiler cannot prove null, so the
// write is emitted and faults rather than being optimised into a trap.
int* volatile nowhere = nullptr;

// A deliberate fault: UBSan's null check would end the process first, with
// its own report and status, where the host must see a plain SIGSEGV.
__attribute__((no_sanitize("null")))
void Crash(const Trace& trace, const std::string& call)
{
    // The line goes out before the write, since nothing after the fault gets to run.
    trace.Write(call + " -> crash");
    *nowhere = 0;
}

// Stores a scripted value and returns its piece of the trace line in one go: Put("in", p, 2,
// IntText) sets *p to 2 and gives " in=2". Callers join these pieces inside the call to Write, so
// the host's variables are already set when the line is written.
template <typename T>
std::string Put(const char* label, T* target, T value, std::string (*show)(T))
{
    std::string text = std::string(" ") + label + "=";
    if ( !target )
        return text + "null";
    *target = value;
    return text + show(value);
}

std::string IntText(int32_t value)
{
    return std::to_string(value);
}

// Shows a name as plain quoted text only when all its bytes and the terminator went out: "Out"
// with count 4 is quoted. Anything cut short or unterminated is marked raw, and is built from the
// count because there may be no null to stop at.
std::string NameText(const Text& text, const char* written, size_t count)
{
    if ( text.terminated && count == text.bytes.size() + 1 )
        return QuotedText(text.bytes);
    return "raw " + QuotedText(std::string(written, count));
}

// Small selectors read best in decimal, the large ones in hex: 7 stays 7, while kAsioCanDoIoFormat
// goes to HexText. The cast lets a negative selector show as its 32-bit pattern, -1 as all ones.
std::string SelectorText(int32_t selector)
{
    if ( selector >= 0 && selector <= 0xFFFF )
        return std::to_string(selector);
    return HexText(static_cast<uint32_t>(selector));
}

} // anonymous namespace

TestDriver::TestDriver(const CLSID& clsid, const Script& script, const Trace& trace)
    : m_clsid(clsid), m_script(script), m_trace(trace)
{
    // Balanced by the CountObject(-1) in Release, when the last reference goes.
    CountObject(+1);
    m_trace.Write("create");
}

// Runs the misdeeds scripted for one method, looked up by the method's name. Each interface method
// calls it first, before it looks at its arguments or state, so a misdeed happens even in a call
// that is then refused. Sleep and the other kinds that come back let the next misdeed, and then
// the method itself, carry on.
void TestDriver::Misbehave(const char* operation) const
{
    if ( m_script.misdeeds.empty() )
        return;
    const auto range = m_script.misdeeds.equal_range(operation);
    for ( auto it = range.first; it != range.second; ++it )
    {
        const Misdeed& misdeed = it->second;
        const std::string call = operation;
        switch ( misdeed.kind )
        {
            case Misdeed::Hang:
                // Traced before the loop, which never ends; a line after it would not be reached.
                m_trace.Write(call + " -> hang");
                for ( ;; )
                    std::this_thread::sleep_for(std::chrono::hours(1));
            case Misdeed::Sleep:
                // Here the wait comes first, so the line appears only once the delay is over.
                std::this_thread::sleep_for(std::chrono::milliseconds(misdeed.value));
                m_trace.Write(call + " sleep " + std::to_string(misdeed.value));
                break;
            case Misdeed::CrashThread:
            {
                // Detached, as a driver's worker thread that nobody joins.
                const Trace trace = m_trace;
                // The thread may outlive this call and the driver object, so it gets its own
                // copies of the trace, the delay and the call's name, and no reference into the
                // script.
                const int32_t delay = misdeed.value;
                std::thread([trace, delay, call]() {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                    Crash(trace, call + " thread");
                }).detach();
                // Written by the calling thread without waiting for the worker; with a delay near
                // 0 this line and the crash line can come in either order.
                m_trace.Write(call + " crashThread " + std::to_string(misdeed.value));
                break;
            }
            case Misdeed::Exit:
                m_trace.Write(call + " -> exit " + std::to_string(misdeed.value));
                // Runs the atexit handlers and static destructors of the process and flushes its C
                // streams, which _Exit below does not promise.
                std::exit(misdeed.value);
            case Misdeed::QuickExit:
                m_trace.Write(call + " -> _Exit " + std::to_string(misdeed.value));
                std::_Exit(misdeed.value);
            case Misdeed::CloseStdout:
                CloseStdout();
                m_trace.Write(call + " closeStdout");
                break;
            case Misdeed::SetLocale:
            {
                // The locale belongs to the whole process, so the host still has it after this
                // call returns. A name the C library does not know gives null and leaves the
                // locale as it was.
                const char* result = std::setlocale(LC_ALL, misdeed.text.c_str());
                m_trace.Write(call + " setlocale " + QuotedText(misdeed.text) + " -> "
                              + (result ? QuotedText(result) : "null"));
                break;
            }
            case Misdeed::Rounding:
                // fesetround gives 0 when it accepts the mode. The mode stays set on the calling
                // thread after the method returns, so the host's own arithmetic there is affected.
                m_trace.Write(call + " rounding " + std::to_string(misdeed.value) + " -> "
                              + std::to_string(std::fesetround(misdeed.value)));
                break;
            case Misdeed::Remove:
                m_trace.Write(call + " remove " + QuotedText(misdeed.text) + " -> "
                              + std::to_string(std::remove(misdeed.text.c_str())));
                break;
            case Misdeed::Append:
            {
                // Append mode creates a missing file, and binary mode keeps the scripted bytes as
                // they are.
                std::FILE* file = std::fopen(misdeed.text.c_str(), "ab");
                const bool written = file
                    && std::fwrite(misdeed.data.data(), 1, misdeed.data.size(), file) == misdeed.data.size();
                // Closed even after a short write, so the handle is not leaked. Buffered bytes may
                // fail to reach the file only at this point, so the trace says 0 only if both the
                // write and the close succeeded.
                const bool closed = file && std::fclose(file) == 0;
                m_trace.Write(call + " append " + QuotedText(misdeed.text) + " -> "
                              + (written && closed ? "0" : "-1"));
                break;
            }
            case Misdeed::Print:
                // Left in the C library's buffer, as a driver leaves it.
                std::printf("%s", misdeed.text.c_str());
                m_trace.Write(call + " printf " + QuotedText(misdeed.text));
                break;
            case Misdeed::Crash:
                Crash(m_trace, call);
                break;
            case Misdeed::WriteStdout:
                WriteStdout(misdeed.text);
                m_trace.Write(call + " writeStdout " + QuotedText(misdeed.text));
                break;
        }
    }
}

// Writes "call -> result" and hands the result back, so that a method can trace and return in one
// statement: Traced("start", ASE_NotPresent) writes "start -> -1000". It also serves init's
// ASIOBool and the version number, which are the same 32-bit integer.
ASIOError TestDriver::Traced(const std::string& call, ASIOError result) const
{
    m_trace.Write(call + " -> " + std::to_string(result));
    return result;
}

HRESULT TestDriver::QueryInterface(REFIID iid, void** out)
{
    Misbehave("QueryInterface");
    const std::string call = "QueryInterface " + GuidText(iid);
    if ( !out )
    {
        m_trace.Write(call + " -> " + HexText(E_POINTER));
        return E_POINTER;
    }
    // A host asks for an ASIO driver with its CLSID in the place of an interface ID, so m_clsid is
    // accepted beside IUnknown.
    if ( iid == IID_IUnknown || iid == m_clsid )
    {
        *out = Interface();
        // The pointer handed out carries a reference, which the caller has to give back with
        // Release.
        ++m_refs;
        m_trace.Write(call + " -> " + HexText(S_OK) + " refs=" + std::to_string(m_refs));
        return S_OK;
    }
    *out = nullptr;
    // The out-pointer has been cleared first, as COM requires of a failed query.
    m_trace.Write(call + " -> " + HexText(E_NOINTERFACE));
    return E_NOINTERFACE;
}

ULONG TestDriver::AddRef()
{
    Misbehave("AddRef");
    if ( m_destroyed )
    {
        // Only noted: the count stays at zero, and the object does not come back to life.
        m_trace.Write("AddRef after destroy");
        return 0;
    }
    m_trace.Write("AddRef -> " + std::to_string(++m_refs));
    return m_refs;
}

ULONG TestDriver::Release()
{
    Misbehave("Release");
    // A Release too many must not take the count below zero or run the teardown a second time.
    if ( m_destroyed )
    {
        m_trace.Write("Release after destroy " + StdoutText());
        return 0;
    }
    m_trace.Write("Release -> " + std::to_string(--m_refs) + " " + StdoutText());
    if ( m_refs == 0 )
    {
        // Nothing here deletes the object. The flag stays readable, so that a late AddRef or
        // Release shows in the trace.
        m_destroyed = true;
        // The stream goes before the "destroy" line and before the object is counted out.
        m_stream.reset();
        m_trace.Write("destroy");
        CountObject(-1);
    }
    return m_refs;
}

ASIOBool TestDriver::init(void* sysHandle)
{
    Misbehave("init");
    void* console = nullptr;
    const std::string call = "init " + PointerText(sysHandle) + " console="
        + (ConsoleWindow(console) ? PointerText(console) : "none") + " " + StdoutText();
    // The crash line takes the place of the result: the trace has "-> crash" after the handle,
    // console and stdout details, and the scripted result is not reached.
    if ( m_script.initCrashes )
        Crash(m_trace, call);
    return Traced(call, m_script.initResult);
}

void TestDriver::getDriverName(char* name)
{
    Misbehave("getDriverName");
    if ( !name )
    {
        m_trace.Write("getDriverName null");
        return;
    }
    // 32 bytes is the room ASIO gives a driver name, so a longer scripted name is cut there and
    // NameText shows it as raw.
    const size_t count = m_script.driverName.WriteTo(name, 32);
    m_trace.Write("getDriverName wrote " + std::to_string(count) + " "
                  + NameText(m_script.driverName, name, count));
}

int32_t TestDriver::getDriverVersion()
{
    Misbehave("getDriverVersion");
    return Traced("getDriverVersion", m_script.version);
}

void TestDriver::getErrorMessage(char* string)
{
    Misbehave("getErrorMessage");
    if ( !string )
    {
        m_trace.Write("getErrorMessage null");
        return;
    }
    // Unbounded: the fill form exists to overrun the host's 256 bytes.
    const size_t count = m_script.errorMessage.WriteTo(string, std::numeric_limits<size_t>::max());
    // Only the length is traced, not the text.
    m_trace.Write("getErrorMessage wrote " + std::to_string(count));
}

ASIOError TestDriver::start()
{
    Misbehave("start");
    // Without buffers the answer is ASE_NotPresent (-1000); with a stream already running it is
    // ASE_InvalidMode (-997). The script's own result is used only past this check.
    if ( !m_stream || m_started )
        return Traced("start", m_stream ? ASE_InvalidMode : ASE_NotPresent);
    // A scripted failure leaves the stream unstarted and m_started false. ASE_SUCCESS counts as
    // success here just as ASE_OK does.
    if ( m_script.startResult != ASE_OK && m_script.startResult != ASE_SUCCESS )
        return Traced("start", m_script.startResult);
    m_stream->Start();
    m_started = true;
    return Traced("start", m_script.startResult);
}

ASIOError TestDriver::stop()
{
    Misbehave("stop");
    std::string note;
    // A stop with nothing running still gets the scripted result, only without a note from the
    // stream.
    if ( m_stream && m_started )
        m_stream->Stop(note);
    // The stream itself is kept, so start can be called again without new buffers.
    m_started = false;
    m_trace.Write("stop -> " + std::to_string(m_script.stopResult) + note);
    return m_script.stopResult;
}

ASIOError TestDriver::getChannels(int32_t* numInputChannels, int32_t* numOutputChannels)
{
    Misbehave("getChannels");
    const ASIOError result = m_script.channelsResult;
    // With two inputs and a null second pointer the line reads "getChannels -> 0 in=2 out=null".
    m_trace.Write("getChannels -> " + std::to_string(result)
                  + Put("in", numInputChannels, m_script.inputs, IntText)
                  + Put("out", numOutputChannels, m_script.outputs, IntText));
    return result;
}

ASIOError TestDriver::getLatencies(int32_t* inputLatency, int32_t* outputLatency)
{
    Misbehave("getLatencies");
    // Many drivers know their latencies only once the buffers exist.
    const bool streaming = m_stream && m_script.streamLatencies;
    // The result and both values switch together. The second set applies from createBuffers until
    // disposeBuffers, whether or not start was called, and only if the script has one.
    const ASIOError result = streaming ? m_script.streamLatenciesResult : m_script.latenciesResult;
    const int32_t input = streaming ? m_script.streamLatencies->first : m_script.inputLatency;
    const int32_t output = streaming ? m_script.streamLatencies->second : m_script.outputLatency;
    m_trace.Write("getLatencies -> " + std::to_string(result)
                  + Put("in", inputLatency, input, IntText)
                  + Put("out", outputLatency, output, IntText));
    return result;
}

ASIOError TestDriver::getBufferSize(int32_t* minSize, int32_t* maxSize,
                                    int32_t* preferredSize, int32_t* granularity)
{
    Misbehave("getBufferSize");
    const ASIOError result = m_script.bufferSizeResult;
    m_trace.Write("getBufferSize -> " + std::to_string(result)
                  + Put("min", minSize, m_script.minSize, IntText)
                  + Put("max", maxSize, m_script.maxSize, IntText)
                  + Put("preferred", preferredSize, m_script.preferredSize, IntText)
                  + Put("granularity", granularity, m_script.granularity, IntText));
    return result;
}

ASIOError TestDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    Misbehave("canSampleRate");
    return Traced("canSampleRate " + RateText(sampleRate), m_script.canSampleRate.Lookup(sampleRate));
}

ASIOError TestDriver::getSampleRate(ASIOSampleRate* sampleRate)
{
    Misbehave("getSampleRate");
    const ASIOError result = m_script.sampleRateResult;
    m_trace.Write("getSampleRate -> " + std::to_string(result)
                  + Put("rate", sampleRate, m_script.sampleRate, RateText));
    return result;
}

ASIOError TestDriver::setSampleRate(ASIOSampleRate sampleRate)
{
    Misbehave("setSampleRate");
    // Refused whatever the rate, so getSampleRate goes on giving the scripted one.
    return Traced("setSampleRate " + RateText(sampleRate), ASE_NotPresent);
}

ASIOError TestDriver::getClockSources(ASIOClockSource* clocks, int32_t* numSources)
{
    Misbehave("getClockSources");
    if ( !clocks || !numSources )
        return Traced("getClockSources null", ASE_InvalidParameter);
    // Read now, because the same variable is overwritten below with the full count.
    const int32_t room = *numSources;
    const int32_t count = int32_t(m_script.clockSources.size());
    // With 3 sources and room for 2, two are written and the count returned is still 3; a negative
    // room writes none. ignoreRoom writes all 3 whatever the host said it had room for.
    const int32_t written = m_script.stream.ignoreRoom ? count : std::max(0, std::min(room, count));
    for ( int32_t i = 0; i < written; ++i )
    {
        const ClockSourceRecord& source = m_script.clockSources[i];
        ASIOClockSource& target = clocks[i];
        target.index = source.index;
        target.associatedChannel = source.associatedChannel;
        target.associatedGroup = source.associatedGroup;
        target.isCurrentSource = source.isCurrent;
        // Cleared first, so the bytes after a short name are zero and not what the host had there.
        std::memset(target.name, 0, sizeof target.name);
        source.name.WriteTo(target.name, sizeof target.name);
    }
    *numSources = count;
    const ASIOError result = m_script.clockSourcesResult;
    m_trace.Write("getClockSources room=" + std::to_string(room) + " -> " + std::to_string(result)
                  + " count=" + std::to_string(count) + " wrote=" + std::to_string(written));
    return result;
}

ASIOError TestDriver::setClockSource(int32_t reference)
{
    Misbehave("setClockSource");
    return Traced("setClockSource " + std::to_string(reference), ASE_NotPresent);
}

ASIOError TestDriver::getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    Misbehave("getSamplePosition");
    // Counted while streaming, not traced: the host calls it in every
    // callback, and a line each would be most of the callback's time.
    if ( m_stream && m_started )
        return m_stream->Position(sPos, tStamp);
    // With buffers but no running stream the position is still asked for, and this time traced.
    // Without a stream the out-values are left alone.
    return Traced("getSamplePosition", m_stream ? m_stream->Position(sPos, tStamp) : ASE_NotPresent);
}

ASIOError TestDriver::getChannelInfo(ASIOChannelInfo* info)
{
    Misbehave("getChannelInfo");
    if ( !info )
        return Traced("getChannelInfo null", ASE_NotPresent);

    // The host fills in isInput and channel to say which channel it means; any nonzero isInput
    // means an input.
    const bool input = info->isInput != ASIOFalse;
    const std::string call = std::string("getChannelInfo ") + (input ? "in " : "out ")
        + std::to_string(info->channel);
    const ChannelRecord record = m_script.Channel(input, info->channel);
    // Comes before any field of the host's record is changed.
    if ( record.crashes )
        Crash(m_trace, call);

    info->isActive = record.isActive;
    info->channelGroup = record.channelGroup;
    info->type = record.type;
    // The name field is not cleared beforehand, unlike in getClockSources, so bytes past the count
    // keep what the host put there.
    const size_t count = record.name.WriteTo(info->name, sizeof info->name);
    m_trace.Write(call + " -> " + std::to_string(record.result)
                  + " active=" + std::to_string(record.isActive)
                  + " group=" + std::to_string(record.channelGroup)
                  + " type=" + std::to_string(record.type)
                  + " name=" + NameText(record.name, info->name, count));
    return record.result;
}

ASIOError TestDriver::createBuffers(ASIOBufferInfo* bufferInfos, int32_t numChannels,
                                    int32_t bufferSize, ASIOCallbacks* callbacks)
{
    Misbehave("createBuffers");
    const std::string call = "createBuffers " + std::to_string(numChannels) + " "
        + std::to_string(bufferSize);
    // Zero channels are accepted, a buffer size of zero is not.
    if ( !bufferInfos || !callbacks || numChannels < 0 || bufferSize <= 0 )
        return Traced(call, ASE_InvalidParameter);
    // A second call before disposeBuffers is refused, and the existing stream stays as it is.
    if ( m_stream )
        return Traced(call, ASE_InvalidMode);
    const ASIOError result = m_script.createBuffersResult;
    // A scripted failure makes no stream, so a start after it answers ASE_NotPresent.
    if ( result != ASE_OK && result != ASE_SUCCESS )
        return Traced(call, result);
    m_stream.reset(new DriverStream(m_script, m_trace));
    std::string note;
    // The stream adds what it has to report to the note, which ends the trace line.
    m_stream->Create(bufferInfos, numChannels, bufferSize, callbacks, note);
    m_trace.Write(call + " -> " + std::to_string(result) + note);
    return result;
}

ASIOError TestDriver::disposeBuffers()
{
    Misbehave("disposeBuffers");
    if ( !m_stream )
        return Traced("disposeBuffers", ASE_InvalidMode);
    std::string note;
    m_stream->Dispose(note);
    m_stream.reset();
    // Needed when the host disposes without stopping: left true, it would make start refuse the
    // next stream with ASE_InvalidMode.
    m_started = false;
    m_trace.Write("disposeBuffers -> " + std::to_string(m_script.disposeBuffersResult) + note);
    // The stream is gone even if the scripted result is an error, so createBuffers can follow
    // either way.
    return m_script.disposeBuffersResult;
}

ASIOError TestDriver::controlPanel()
{
    Misbehave("controlPanel");
    return Traced("controlPanel", ASE_NotPresent);
}

ASIOError TestDriver::future(int32_t selector, void* opt)
{
    Misbehave("future");
    const std::string call = "future " + SelectorText(selector);
    if ( !opt )
        return Traced(call + " null", m_script.future.Lookup(selector));
    // For other selectors nothing is known about what opt points to, so it is not read and the
    // selector alone decides.
    if ( selector != kAsioCanDoIoFormat )
        return Traced(call + " ptr", m_script.future.Lookup(selector));

    // A driver may read the whole record, so a short one shows up under a
    // memory checker.
    ASIOIoFormat format;
    // Reads all 512 bytes into a local copy, which also asks nothing of the alignment of opt.
    std::memcpy(&format, opt, sizeof format);
    // The answer depends on the format asked about and comes from the ioFormat table, not from the
    // one for selectors.
    return Traced(call + " fmt=" + std::to_string(format.FormatType),
                  m_script.ioFormat.Lookup(format.FormatType));
}

ASIOError TestDriver::outputReady()
{
    Misbehave("outputReady");
    // Counted while streaming, as getSamplePosition is.
    if ( m_stream && m_started )
    {
        m_stream->CountOutputReady();
        return m_script.outputReadyResult;
    }
    // Unlike getSamplePosition, this gives the scripted result even with no stream.
    return Traced("outputReady", m_script.outputReadyResult);
}

} // namespace testdriver
