#include "driver/streamrecord.h"

#include <algorithm>

void StreamRecord::Prepare(size_t rowCapacity, size_t inputCount)
{
    rows.reset(new CallbackRow[rowCapacity]);
    capacity = rowCapacity;
    peaks.reset(new std::atomic<double>[inputCount]);
    for ( size_t i = 0; i < inputCount; ++i )
        peaks[i].store(0.0, std::memory_order_relaxed);
    inputs = inputCount;
    count.store(0);
    afterStop.store(0);
    badIndex.store(0);
    for ( std::atomic<uint32_t>& slot : messages )
        slot.store(0);
    rateChanges.store(0);
    lastRate.store(0.0);
}

void StreamRecord::AddCallback(const CallbackRow& row)
{
    // A driver may call from two threads at once (one inside start, one of
    // its own): each callback takes a row of its own.
    const size_t slot = count.fetch_add(1, std::memory_order_acq_rel);
    if ( slot < capacity )
        rows[slot] = row;
}

size_t StreamRecord::KeptRows() const
{
    return std::min(Callbacks(), capacity);
}

void StreamRecord::AddMessage(int32_t selector)
{
    const int32_t slot = selector > 0 && selector < kCountedSelectors ? selector : 0;
    messages[slot].fetch_add(1, std::memory_order_relaxed);
}

void StreamRecord::AddRateChange(double rate)
{
    lastRate.store(rate, std::memory_order_relaxed);
    rateChanges.fetch_add(1, std::memory_order_release);
}

void StreamRecord::AddPeak(size_t input, double peak)
{
    if ( input >= inputs )
        return;
    // Only the driver's thread writes a channel's peak as a rule; a lost
    // update between two threads costs one buffer's peak, not a wrong one.
    if ( peak > peaks[input].load(std::memory_order_relaxed) )
        peaks[input].store(peak, std::memory_order_relaxed);
}
