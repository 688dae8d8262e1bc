#include "driver/samplepeak.h"

#include <cmath>
#include <cstring>

#include <wx/defs.h>

namespace
{

enum SampleKind { kInteger, kFloat };

struct SampleLayout
{
    ASIOSampleType type;
    int32_t width;      // bytes a sample
    bool bigEndian;
    SampleKind kind;
    int32_t bits;       // of the value, right-aligned in its container
};

// The pairs of a type differ only in byte order; a 32-bit container holds
// its value in the low bits, sign-extended, as drivers write it.
static const SampleLayout kSampleLayouts[] = {
    { 0, 2, true, kInteger, 16 },
    { 1, 3, true, kInteger, 24 },
    { 2, 4, true, kInteger, 32 },
    { 3, 4, true, kFloat, 32 },
    { 4, 8, true, kFloat, 64 },
    { 8, 4, true, kInteger, 16 },
    { 9, 4, true, kInteger, 18 },
    { 10, 4, true, kInteger, 20 },
    { 11, 4, true, kInteger, 24 },
    { 16, 2, false, kInteger, 16 },
    { 17, 3, false, kInteger, 24 },
    { 18, 4, false, kInteger, 32 },
    { 19, 4, false, kFloat, 32 },
    { 20, 8, false, kFloat, 64 },
    { 24, 4, false, kInteger, 16 },
    { 25, 4, false, kInteger, 18 },
    { 26, 4, false, kInteger, 20 },
    { 27, 4, false, kInteger, 24 },
};

const SampleLayout* FindLayout(ASIOSampleType type)
{
    for ( size_t i = 0; i < WXSIZEOF(kSampleLayouts); ++i )
    {
        if ( kSampleLayouts[i].type == type )
            return &kSampleLayouts[i];
    }
    return nullptr;
}

// The bytes as one unsigned number in the order the type gives them, so
// that the result does not depend on this machine's byte order.
uint64_t ReadBytes(const unsigned char* bytes, int32_t width, bool bigEndian)
{
    uint64_t value = 0;
    for ( int32_t i = 0; i < width; ++i )
    {
        const unsigned char byte = bytes[bigEndian ? i : width - 1 - i];
        value = (value << 8) | byte;
    }
    return value;
}

double IntegerPeak(const unsigned char* bytes, int32_t count, const SampleLayout& layout)
{
    // The container's width decides the sign bit of a packed 16 or 24-bit
    // value; a 32-bit container is read as the signed 32 bits it holds.
    const int shift = 64 - 8 * layout.width;
    int64_t largest = 0;
    for ( int32_t i = 0; i < count; ++i, bytes += layout.width )
    {
        const uint64_t raw = ReadBytes(bytes, layout.width, layout.bigEndian);
        const int64_t value = static_cast<int64_t>(raw << shift) >> shift;
        const int64_t magnitude = value < 0 ? -value : value;
        if ( magnitude > largest )
            largest = magnitude;
    }
    return static_cast<double>(largest) / std::ldexp(1.0, layout.bits - 1);
}

double FloatPeak(const unsigned char* bytes, int32_t count, const SampleLayout& layout)
{
    double largest = 0.0;
    for ( int32_t i = 0; i < count; ++i, bytes += layout.width )
    {
        const uint64_t raw = ReadBytes(bytes, layout.width, layout.bigEndian);
        double value;
        if ( layout.width == 4 )
        {
            const uint32_t narrow = static_cast<uint32_t>(raw);
            float single;
            std::memcpy(&single, &narrow, sizeof(single));
            value = single;
        }
        else
            std::memcpy(&value, &raw, sizeof(value));
        // A NaN compares false and is passed over.
        if ( std::fabs(value) > largest )
            largest = std::fabs(value);
    }
    return largest;
}

} // anonymous namespace

int32_t SampleWidth(ASIOSampleType type)
{
    const SampleLayout* layout = FindLayout(type);
    return layout ? layout->width : 0;
}

bool IsPeakMeasured(ASIOSampleType type)
{
    return FindLayout(type) != nullptr;
}

bool MeasurePeak(const void* samples, int32_t count, ASIOSampleType type, double& peak)
{
    const SampleLayout* layout = FindLayout(type);
    if ( !layout )
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(samples);
    peak = layout->kind == kInteger ? IntegerPeak(bytes, count, *layout)
                                    : FloatPeak(bytes, count, *layout);
    return true;
}
