// What a DriverInfo holds before anything was collected, or after Reset.
#ifndef ASIOPROBE_TESTS_SNAPSHOTDEFAULTS_H
#define ASIOPROBE_TESTS_SNAPSHOTDEFAULTS_H

#include <gtest/gtest.h>

#include "driver/driverinfo.h"

// Checks through the getters that a DriverInfo holds nothing collected: version -1, zero for the
// other numbers, and no supported rates.
inline void ExpectDefaultSnapshot(const DriverInfo& info)
{
    EXPECT_EQ(-1, info.GetVersion());
    // Starting from 1 makes a getter that leaves its outputs unwritten fail the check.
    int32_t a = 1, b = 1, c = 1, d = 1;
    info.GetChannels(a, b);
    EXPECT_TRUE(a == 0 && b == 0);
    info.GetBufferSizes(a, b, c, d);
    EXPECT_TRUE(a == 0 && b == 0 && c == 0 && d == 0);
    info.GetLatencies(a, b);
    EXPECT_TRUE(a == 0 && b == 0);
    EXPECT_EQ(0.0, info.GetSampleRate());
    EXPECT_FALSE(info.IsOutputReady());
    EXPECT_EQ(0, info.GetCapabilities());
    EXPECT_TRUE(info.GetSupportedRates().IsEmpty());
}

#endif
