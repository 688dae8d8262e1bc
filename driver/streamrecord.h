// What the callbacks of one stream write down while it runs: a row per
// callback in an array sized before start, and counters. A callback only
// stores numbers into room that exists already: no allocation, no lock,
// no log and no output, since it runs on the driver's thread, often one of
// high priority that must not wait.
#ifndef ASIOPROBE_DRIVER_STREAMRECORD_H
#define ASIOPROBE_DRIVER_STREAMRECORD_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// The callback a driver used.
enum CallbackKind : uint8_t
{
    kBufferSwitch,
    kBufferSwitchTimeInfo
};

// One callback as the tool saw it arrive.
struct CallbackRow
{
    int64_t micros = 0;     // the steady clock, from the record's origin
    int64_t position = -1;  // the sample position, -1 when the driver gave none
    int32_t index = 0;      // the buffer half
    CallbackKind kind = kBufferSwitch;
};

// The message selectors counted one by one; any other counts as one more.
const int32_t kCountedSelectors = 16;

class StreamRecord
{
public:
    // Before start: room for `capacity` rows and the peaks of `inputs`
    // channels.
    void Prepare(size_t capacity, size_t inputs);

    // From a callback. A row beyond the room is counted, not kept.
    void AddCallback(const CallbackRow& row);
    void AddAfterStop() { afterStop.fetch_add(1, std::memory_order_relaxed); }
    void AddBadIndex() { badIndex.fetch_add(1, std::memory_order_relaxed); }
    void AddMessage(int32_t selector);
    void AddRateChange(double rate);
    // Keeps the larger of the channel's peak so far and this one.
    void AddPeak(size_t input, double peak);

    // Once the callbacks have ended.
    size_t Callbacks() const { return count.load(std::memory_order_acquire); }
    size_t KeptRows() const;
    const CallbackRow* Rows() const { return rows.get(); }
    size_t AfterStop() const { return afterStop.load(std::memory_order_acquire); }
    size_t BadIndex() const { return badIndex.load(std::memory_order_acquire); }
    // Selector s in 1..kCountedSelectors-1 at s, the others at 0.
    uint32_t Messages(int32_t slot) const { return messages[slot].load(std::memory_order_acquire); }
    uint32_t RateChanges() const { return rateChanges.load(std::memory_order_acquire); }
    double LastRate() const { return lastRate.load(std::memory_order_acquire); }
    double Peak(size_t input) const { return peaks[input].load(std::memory_order_acquire); }

private:
    std::unique_ptr<CallbackRow[]> rows;
    size_t capacity = 0;
    std::unique_ptr<std::atomic<double>[]> peaks;
    size_t inputs = 0;
    std::atomic<size_t> count{0};
    std::atomic<size_t> afterStop{0};
    std::atomic<size_t> badIndex{0};
    std::atomic<uint32_t> messages[kCountedSelectors] = {};
    std::atomic<uint32_t> rateChanges{0};
    std::atomic<double> lastRate{0.0};
};

#endif
