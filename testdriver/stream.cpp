/*
 * Plays the device for a host: it makes double buffers, puts its questions to the host, then calls
 * it period after period from a thread of its own and tallies what comes back. Create goes first,
 * since it sets the buffers, the callback table and the choice of callback that Start relies on.
 * Run paces the thread and hands each period to Call and then to FireEvents, which goes by the
 * number of callbacks made so far. Stop, Dispose and the destructor raise m_stopping under m_mutex
 * and wake the thread. The position and the counters are atomic, as host calls touch them while
 * the thread runs.
 */
#include "testdriver/stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace testdriver
{

namespace
{

// The host's time in callbacks is kept for this many; the rest are counted.
const size_t kHostTimes = size_t(1) << 18;
// Must not be zero: NoisyOutputs takes any non-zero byte in an output as one the host failed to
// silence.
const unsigned char kPoison = 0x5A;

// `width` is the bytes a sample takes, `bits` the part of them that sets full scale. Type 24
// stores a 16-bit value in 4 bytes, sign-extended into the upper two.
struct SampleFormat
{
    ASIOSampleType type;
    int32_t width;
    bool bigEndian;
    bool floating;
    int32_t bits;
};

// The PCM sample types; the pairs differ only in byte order.
static const SampleFormat kSampleFormats[] = {
    { 0, 2, true, false, 16 }, { 1, 3, true, false, 24 }, { 2, 4, true, false, 32 },
    { 3, 4, true, true, 32 }, { 4, 8, true, true, 64 }, { 8, 4, true, false, 16 },
    { 9, 4, true, false, 18 }, { 10, 4, true, false, 20 }, { 11, 4, true, false, 24 },
    { 16, 2, false, false, 16 }, { 17, 3, false, false, 24 }, { 18, 4, false, false, 32 },
    { 19, 4, false, true, 32 }, { 20, 8, false, true, 64 }, { 24, 4, false, false, 16 },
    { 25, 4, false, false, 18 }, { 26, 4, false, false, 20 }, { 27, 4, false, false, 24 },
};

// Null for a type outside the table; callers then write no signal into the channel and do not
// judge its silence.
const SampleFormat* FindFormat(ASIOSampleType type)
{
    for ( const SampleFormat& format : kSampleFormats )
        if ( format.type == type )
            return &format;
    return nullptr;
}

void PutBytes(unsigned char* target, uint64_t bits, const SampleFormat& format)
{
    for ( int32_t i = 0; i < format.width; ++i )
    {
        const unsigned char byte = static_cast<unsigned char>(bits >> (8 * i));
        // Works on the value, not on memory, so the machine's own byte order plays no part. With
        // 0x123456 in 3 big-endian bytes, i = 0 puts 0x56 at index 2 and i = 2 puts 0x12 at index
        // 0.
        target[format.bigEndian ? format.width - 1 - i : i] = byte;
    }
}

// One sample of the value `fraction` of full scale in the type's layout.
void PutSample(unsigned char* target, double fraction, const SampleFormat& format)
{
    uint64_t bits;
    if ( format.floating && format.width == 4 )
    {
        const float value = static_cast<float>(fraction);
        uint32_t narrow;
        // Copies the float's bit pattern; a plain conversion would store the number's integer part
        // instead.
        std::memcpy(&narrow, &value, sizeof narrow);
        bits = narrow;
    }
    else if ( format.floating )
        std::memcpy(&bits, &fraction, sizeof bits);
    else
    {
        const double scale = std::ldexp(1.0, format.bits - 1);
        const double largest = scale - 1;
        // Positive full scale has no integer of its own: at 16 bits, 1.0 gives 32768 and is cut to
        // 32767, while -1.0 gives -32768, which fits.
        const double value = std::max(-scale, std::min(largest, std::round(fraction * scale)));
        // Goes through the signed type because converting a negative double straight to unsigned
        // is undefined. The result is sign-extended, so PutBytes can take as many low bytes as the
        // width asks for.
        bits = static_cast<uint64_t>(static_cast<int64_t>(value));
    }
    PutBytes(target, bits, format);
}

// The input signal: the first half of the buffer at +peak, the second at
// -peak.
void FillInput(std::vector<unsigned char>& half, double dbfs, const SampleFormat& format,
               int32_t size)
{
    // Decibels to amplitude: 0 gives 1.0 and -20 gives 0.1. Above 0 the integer types are clamped
    // in PutSample, the floating ones exceed 1.
    const double peak = std::pow(10.0, dbfs / 20.0);
    for ( int32_t i = 0; i < size; ++i )
        PutSample(&half[size_t(i) * format.width], i < size / 2 ? peak : -peak, format);
}

// A deliberate fault: see driver.cpp. Inlined into its caller, the write
// would take the caller's null check, so it is kept a call of its own.
int* volatile nowhere = nullptr;
// The pointer is volatile, so the compiler cannot conclude that it is null and has to emit the
// write; the attribute keeps a sanitizer's null check from reporting in place of the fault.
__attribute__((noinline, no_sanitize("null")))
void CrashHere()
{
    *nowhere = 0;
}

std::string Micros(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // anonymous namespace

DriverStream::DriverStream(const Script& script, const Trace& trace)
    : m_script(script), m_trace(trace)
{
}

DriverStream::~DriverStream()
{
    {
        // Set under the mutex, so the change cannot fall between a waiter's test of the flag and
        // its going to sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if ( m_thread.joinable() )
    {
        // A hung thread never leaves its sleep loop, so joining it would block for good; yet
        // destroying a std::thread that is still joinable ends the process, hence the detach.
        if ( m_hung )
            m_thread.detach();
        else
            m_thread.join();
    }
}

void DriverStream::Create(ASIOBufferInfo* infos, int32_t count, int32_t size,
                          ASIOCallbacks* callbacks, std::string& note)
{
    m_size = size;
    m_callbacks = callbacks;
    for ( int32_t i = 0; i < count; ++i )
    {
        Channel channel;
        channel.input = infos[i].isInput != ASIOFalse;
        channel.type = m_script.Channel(channel.input, infos[i].channelNum).type;
        const SampleFormat* format = FindFormat(channel.type);
        // A type without a PCM layout gets four bytes a sample.
        channel.width = format ? format->width : 4;
        for ( int half = 0; half < 2; ++half )
        {
            channel.halves[half].assign(size_t(channel.width) * size_t(size),
                                        channel.input ? 0 : kPoison);
            // Peaks are looked up by the host's channel number, not by the position in `infos`. An
            // input without one keeps its zeros.
            const auto peak = m_script.stream.inputPeaks.find(infos[i].channelNum);
            if ( channel.input && format && peak != m_script.stream.inputPeaks.end() )
                FillInput(channel.halves[half], peak->second, *format, size);
        }
        m_channels.push_back(std::move(channel));
    }
    // The vectors' data stay where they are from here on.
    for ( int32_t i = 0; i < count; ++i )
        for ( int half = 0; half < 2; ++half )
            infos[i].buffers[half] = m_channels[i].halves[half].data();
    // Reserved up to the limit Call keeps to, so storing a time does not allocate on the callback
    // thread.
    m_hostMicros.reserve(kHostTimes);

    // The questions a driver of today asks, then the script's own.
    std::vector<std::pair<int32_t, int32_t>> asks = {
        { kAsioEngineVersion, 0 }, { kAsioSupportsTimeInfo, 0 } };
    asks.insert(asks.end(), m_script.stream.asks.begin(), m_script.stream.asks.end());
    int32_t timeInfo = 0;
    for ( const auto& ask : asks )
    {
        // Each question is asked in two steps, support first and then the selector itself, and the
        // second is asked whatever the first returned.
        const int32_t supported = callbacks->asioMessage(kAsioSelectorSupported, ask.first,
                                                         nullptr, nullptr);
        m_trace.Write("asioMessage " + std::to_string(kAsioSelectorSupported) + " "
                      + std::to_string(ask.first) + " -> " + std::to_string(supported));
        const int32_t answer = callbacks->asioMessage(ask.first, ask.second, nullptr, nullptr);
        m_trace.Write("asioMessage " + std::to_string(ask.first) + " " + std::to_string(ask.second)
                      + " -> " + std::to_string(answer));
        // An answer counts only if the host also claimed support. The script's asks come last, so
        // a repeat of this selector there replaces the earlier answer.
        if ( ask.first == kAsioSupportsTimeInfo && supported == 1 )
            timeInfo = answer;
    }
    const StreamScript::Callback kind = m_script.stream.callback;
    // The script's choice wins; Auto takes the time-info callback only for an answer of exactly 1.
    m_timeInfo = kind == StreamScript::TimeInfo || (kind == StreamScript::Auto && timeInfo == 1);
    note = m_timeInfo ? " callback=bufferSwitchTimeInfo" : " callback=bufferSwitch";
}

void DriverStream::Start()
{
    // Counts channel halves: two output channels the host never touched add 4.
    for ( int half = 0; half < 2; ++half )
        m_noisyAtStart += NoisyOutputs(half);
    m_stopping = false;
    // Set before the thread exists, since Run reads it without a lock.
    m_origin = std::chrono::steady_clock::now();
    // Made before start returns, on the host's thread.
    if ( m_script.stream.callbackInStart )
    {
        // On a first start this makes m_made 1, so Run goes on with period 1 instead of repeating
        // period 0.
        Call(0, true);
        FireEvents();
    }
    m_thread = std::thread(&DriverStream::Run, this);
}

void DriverStream::Stop(std::string& note)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // With noWaitInStop the thread stays joinable, so Running still says true and the join falls
    // to Dispose or the destructor.
    if ( !m_script.stream.noWaitInStop && m_thread.joinable() )
        m_thread.join();
    for ( int half = 0; half < 2; ++half )
        m_noisyAtStop += NoisyOutputs(half);

    note = " callbacks=" + std::to_string(m_made.load())
        + " getSamplePosition=" + std::to_string(m_positions.load())
        + " outputReady=" + std::to_string(m_outputReadies.load());
    // Adds channel halves to callbacks, so the sum serves only as a test for zero; the note gives
    // the three parts apart.
    const int32_t noisy = m_noisyAtStart + m_noisyAfterCallback.load() + m_noisyAtStop;
    if ( noisy == 0 )
        note += " outputs=silent";
    else
        note += " outputs=noise start=" + std::to_string(m_noisyAtStart) + " callbacks="
            + std::to_string(m_noisyAfterCallback.load()) + " stop=" + std::to_string(m_noisyAtStop);
}

void DriverStream::Dispose(std::string& note)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // A hung thread is left for the destructor to detach.
    if ( m_thread.joinable() && !m_hung )
        m_thread.join();

    note = " made=" + std::to_string(m_made.load());
    // Sorts a copy, so m_hostMicros keeps the order of the callbacks.
    std::vector<double> times = m_hostMicros;
    if ( !times.empty() )
    {
        std::sort(times.begin(), times.end());
        const auto at = [&times](double share) {
            // Ten times and a share of 0.99 give index 9, the largest; a single time gives index 0
            // for every share used here.
            return times[std::min(times.size() - 1, size_t(share * double(times.size())))];
        };
        note += " host_us p50=" + Micros(at(0.50)) + " p99=" + Micros(at(0.99))
            + " max=" + Micros(times.back());
    }
}

ASIOError DriverStream::Position(ASIOSamples* position, ASIOTimeStamp* stamp)
{
    m_positions.fetch_add(1);
    const uint64_t samples = static_cast<uint64_t>(m_position.load());
    const uint64_t nanos = static_cast<uint64_t>(m_systemNanos.load());
    if ( position )
    {
        // With lowWordOnly the caller's high word keeps whatever it held. Otherwise 4294967808
        // samples are split into hi 1 and lo 512.
        if ( !m_script.stream.lowWordOnly )
            position->hi = static_cast<uint32_t>(samples >> 32);
        position->lo = static_cast<uint32_t>(samples);
    }
    if ( stamp )
    {
        if ( !m_script.stream.lowWordOnly )
            stamp->hi = static_cast<uint32_t>(nanos >> 32);
        stamp->lo = static_cast<uint32_t>(nanos);
    }
    // The position and time are filled in whatever result the script sets.
    return m_script.samplePositionResult;
}

bool DriverStream::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True when the deadline passed without a stop. A deadline already past returns at once, so a
    // late thread catches up without sleeping.
    return !m_wake.wait_until(lock, deadline, [this] { return m_stopping; });
}

void DriverStream::WaitForStop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stopping; });
}

void DriverStream::Run()
{
    const StreamScript& stream = m_script.stream;
    // Only the pace drifts: 100 ppm on 48000 gives 48004.8 callbacks' worth of samples a second,
    // while the time info keeps reporting the script's rate.
    const double rate = m_script.sampleRate * (1.0 + stream.ppm / 1e6);
    // 480 samples at 48000 make 0.01 s; the same value stands in when rate or size is not
    // positive, which also keeps the gap division below off zero.
    const double periodSeconds = rate > 0 && m_size > 0 ? m_size / rate : 0.01;
    // A fixed seed: the same script makes the same jitter.
    uint32_t seed = 12345;
    int64_t period = m_made.load();
    for ( ;; )
    {
        if ( stream.stopAfter >= 0 && m_made.load() >= stream.stopAfter )
        {
            // The thread stays until told to stop and leaves through the common exit, so the late
            // callback of noWaitInStop is still made.
            WaitForStop();
            break;
        }
        double offset = 0;
        if ( stream.jitterMicros > 0 )
        {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits become a number from -1 up to, but not including, 1, scaled to
            // seconds: 0 gives the full jitter early, 2^23 gives none.
            offset = ((seed >> 8) / double(1 << 24) * 2.0 - 1.0) * stream.jitterMicros / 1e6;
        }
        // Reckoned from the origin, not from the last callback, so jitter and slow hosts do not
        // add up: at 0.01 s, period 100 is due 1 s after the start.
        const auto deadline = m_origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(double(period) * periodSeconds + offset));
        if ( !WaitUntil(deadline) )
            break;
        Call(period, true);
        FireEvents();
        if ( m_hung )
            for ( ;; )
                std::this_thread::sleep_for(std::chrono::hours(1));
        const auto gap = stream.gaps.find(m_made.load());
        if ( gap != stream.gaps.end() )
            period += int64_t(std::ceil(gap->second / 1000.0 / periodSeconds));
        ++period;
    }
    if ( stream.noWaitInStop )
    {
        // Once stop has returned, as a driver that does not wait for its
        // thread has it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Unchecked: the outputs are neither poisoned nor judged, but the callback still counts in
        // m_made.
        Call(period, false);
    }
}

void DriverStream::Call(int64_t period, bool check)
{
    const int half = int(period % 2);
    // Poisoned afresh, so that silence left over from two periods ago does not pass for the host's
    // work.
    if ( check )
        Poison(half);
    const int32_t made = m_made.load();
    const int32_t stuck = m_script.stream.stuckAfter;
    int64_t position = period * m_size;
    if ( stuck >= 0 && made >= stuck )
    {
        // The first position at or past the limit is frozen. With 512 samples, no gaps and a limit
        // of 3, callbacks report 0, 512, 1024, 1536 and then 1536 for good.
        if ( m_stuckPosition < 0 )
            m_stuckPosition = position;
        position = m_stuckPosition;
    }
    const auto now = std::chrono::steady_clock::now();
    const int64_t nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    // Stored before the host is called, so a Position call from inside the callback answers for
    // this period.
    m_position.store(position);
    m_systemNanos.store(nanos);

    if ( m_timeInfo )
    {
        // Cleared each time because the host gets a pointer to this member and may have written to
        // it.
        std::memset(&m_time, 0, sizeof m_time);
        m_time.timeInfo.speed = 1.0;
        m_time.timeInfo.systemTime.hi = static_cast<uint32_t>(uint64_t(nanos) >> 32);
        m_time.timeInfo.systemTime.lo = static_cast<uint32_t>(nanos);
        m_time.timeInfo.samplePosition.hi = static_cast<uint32_t>(uint64_t(position) >> 32);
        m_time.timeInfo.samplePosition.lo = static_cast<uint32_t>(position);
        m_time.timeInfo.sampleRate = m_script.sampleRate;
        m_time.timeInfo.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid;
        m_callbacks->bufferSwitchTimeInfo(&m_time, half, ASIOFalse);
    }
    else
        m_callbacks->bufferSwitch(half, ASIOFalse);
    // Taken before the noise check, so the time covers the host's callback alone.
    const auto done = std::chrono::steady_clock::now();
    if ( m_hostMicros.size() < kHostTimes )
        m_hostMicros.push_back(std::chrono::duration<double, std::micro>(done - now).count());
    m_made.fetch_add(1);
    if ( check && NoisyOutputs(half) > 0 )
        m_noisyAfterCallback.fetch_add(1);
}

void DriverStream::FireEvents()
{
    const int32_t made = m_made.load();
    for ( const StreamEvent& event : m_script.stream.events )
    {
        // Equality makes an event fire once, right after the callback that brings the count to
        // `after`; events with the same count go in script order.
        if ( event.after != made )
            continue;
        switch ( event.kind )
        {
            case StreamEvent::Message:
            {
                const int32_t answer = m_callbacks->asioMessage(event.selector, event.value,
                                                                nullptr, nullptr);
                m_trace.Write("asioMessage " + std::to_string(event.selector) + " "
                              + std::to_string(event.value) + " -> " + std::to_string(answer));
                break;
            }
            case StreamEvent::RateChange:
                m_callbacks->sampleRateDidChange(event.rate);
                m_trace.Write("sampleRateDidChange " + RateText(event.rate));
                break;
            case StreamEvent::Crash:
                // Written before the fault, as nothing after it runs.
                m_trace.Write("stream -> crash");
                CrashHere();
                break;
            case StreamEvent::Hang:
                m_trace.Write("stream -> hang");
                // Only sets the flag: other events due at this count still fire before Run parks
                // the thread.
                m_hung = true;
                break;
        }
    }
}

void DriverStream::Poison(int half)
{
    for ( Channel& channel : m_channels )
        if ( !channel.input )
            std::fill(channel.halves[half].begin(), channel.halves[half].end(), kPoison);
}

int32_t DriverStream::NoisyOutputs(int half) const
{
    int32_t noisy = 0;
    for ( const Channel& channel : m_channels )
    {
        if ( channel.input || !FindFormat(channel.type) )
            continue;
        const std::vector<unsigned char>& bytes = channel.halves[half];
        // Silence means zero bytes, not zero values: a floating-point negative zero has its sign
        // bit set and counts as noise.
        if ( std::any_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b != 0; }) )
            ++noisy;
    }
    return noisy;
}

} // namespace testdriver
