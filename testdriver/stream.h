// The test driver's stream: the buffers createBuffers hands out, and a
// thread of its own that calls the host at the rate and buffer size of the
// script, as a device's driver does, with the misdeeds the script names.
//
// It checks what a host must do with the outputs: every output half is
// filled with a non-zero pattern when the buffers are made and again just
// before each callback for that half, and must hold zero bytes at start,
// after each callback, and at stop.
#ifndef ASIOPROBE_TESTDRIVER_STREAM_H
#define ASIOPROBE_TESTDRIVER_STREAM_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testdriver/abi.h"
#include "testdriver/script.h"
#include "testdriver/trace.h"

namespace testdriver
{

class DriverStream
{
public:
    DriverStream(const Script& script, const Trace& trace);
    ~DriverStream();
    DriverStream(const DriverStream&) = delete;
    DriverStream& operator=(const DriverStream&) = delete;

    // Makes the buffers and asks the host what it supports; `note` gets
    // what the trace line says about it.
    void Create(ASIOBufferInfo* infos, int32_t count, int32_t size, ASIOCallbacks* callbacks,
                std::string& note);
    void Start();
    // `note` gets the counts and whether the outputs were silent.
    void Stop(std::string& note);
    // Ends the thread if it still runs; `note` gets the callbacks made and
    // the time the host spent in them.
    void Dispose(std::string& note);
    bool Running() const { return m_thread.joinable(); }

    ASIOError Position(ASIOSamples* position, ASIOTimeStamp* stamp);
    void CountOutputReady() { m_outputReadies.fetch_add(1); }

private:
    struct Channel
    {
        bool input;
        ASIOSampleType type;
        int32_t width;
        std::vector<unsigned char> halves[2];
    };

    void Run();
    // One callback for the half of period `period`; `check` poisons the
    // outputs before and checks them after.
    void Call(int64_t period, bool check);
    void FireEvents();
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    void WaitForStop();
    void Poison(int half);
    int32_t NoisyOutputs(int half) const;

    const Script& m_script;
    const Trace& m_trace;
    std::vector<Channel> m_channels;
    int32_t m_size = 0;
    ASIOCallbacks* m_callbacks = nullptr;
    bool m_timeInfo = false;
    ASIOTime m_time = {};

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<bool> m_hung{false};
    std::chrono::steady_clock::time_point m_origin;

    std::atomic<int64_t> m_position{0};
    std::atomic<int64_t> m_systemNanos{0};
    std::atomic<int32_t> m_made{0};
    std::atomic<int32_t> m_positions{0};
    std::atomic<int32_t> m_outputReadies{0};
    int64_t m_stuckPosition = -1;
    int32_t m_noisyAtStart = 0;
    std::atomic<int32_t> m_noisyAfterCallback{0};
    int32_t m_noisyAtStop = 0;
    std::vector<double> m_hostMicros;
};

} // namespace testdriver

#endif
