// What a DriverInfo holds before anything was collected, or after Reset.
#ifndef ASIOPROBE_TESTS_SNAPSHOTDEFAULTS_H
#define ASIOPROBE_TESTS_SNAPSHOTDEFAULTS_H

#include <gtest/gtest.h>

#include "driver/driverinfo.h"

// Uses EXPECT throughout, so a mismatch does not hide the later ones or end the calling test. Of
// the numbers checked, version alone starts at -1; the rest start at 0.
inline void ExpectDefaultSnapshot(const DriverInfo& info)
{
    EXPECT_EQ(-1, info.version);
    EXPECT_TRUE(info.numInputs == 0 && info.numOutputs == 0);
    EXPECT_TRUE(info.minSize == 0 && info.maxSize == 0 && info.preferredSize == 0
                && info.granularity == 0);
    EXPECT_TRUE(info.inputLatency == 0 && info.outputLatency == 0);
    EXPECT_EQ(0.0, info.sampleRate);
    EXPECT_FALSE(info.outputReady);
    EXPECT_EQ(0, info.capabilities);
    EXPECT_TRUE(info.supportedRates.IsEmpty());
}

#endif
