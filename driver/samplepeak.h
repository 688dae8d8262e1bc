// The layout of a buffer's samples by ASIOSampleType, and the peak of the
// samples of one buffer half, for the PCM types whose layout is plain.
#ifndef ASIOPROBE_DRIVER_SAMPLEPEAK_H
#define ASIOPROBE_DRIVER_SAMPLEPEAK_H

#include <cstdint>

#include "driver/asio.h"

// The bytes of one sample of the type, 0 when the tool does not know its
// layout (the DSD types, and codes that name no type).
int32_t SampleWidth(ASIOSampleType type);

// Whether MeasurePeak measures the type.
bool IsPeakMeasured(ASIOSampleType type);

// The largest magnitude among `count` samples of the type, as a fraction of
// full scale (1.0 is the largest negative integer; floats as they are):
// false, and `peak` left alone, for a type whose peak is not measured. It
// allocates nothing and takes no lock, so that a callback may call it.
bool MeasurePeak(const void* samples, int32_t count, ASIOSampleType type, double& peak);

#endif
