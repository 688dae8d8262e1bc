// The ASIO driver interface as this tool calls it: IASIO with its slots in
// the order every driver is built against, the records that cross it and the
// result codes. Every ASIO integer is 32 bits wide on every platform.
#ifndef ASIOPROBE_DRIVER_ASIO_H
#define ASIOPROBE_DRIVER_ASIO_H

#include <cstddef>
#include <cstdint>

#include "platform/com.h"

// On 32-bit Windows the calling convention is part of a driver's binary
// interface. IUnknown's methods are __stdcall (the system headers say so);
// IASIO's own have the default of member functions in the compilers drivers
// are built with, __thiscall: the object in ECX, the rest on the stack, the
// callee pops them. MinGW's g++ has the same default since 4.7; it is
// written out so that no compiler or option can change it. Elsewhere there
// is one convention and the macro is empty.
#if defined(_WIN32) && defined(__i386__)
#define ASIOMETHOD __thiscall
#else
#define ASIOMETHOD
#endif

typedef int32_t ASIOError;
typedef int32_t ASIOBool;
typedef int32_t ASIOSampleType;
typedef int32_t ASIOIoFormatType;
// Passed by value to canSampleRate and setSampleRate: eight bytes on the
// stack on x86, a floating-point register on x64.
typedef double ASIOSampleRate;
static_assert(sizeof(ASIOSampleRate) == 8, "an IEEE double, as drivers have it");

enum : ASIOBool
{
    ASIOFalse = 0,
    ASIOTrue = 1
};

enum : ASIOError
{
    ASE_OK = 0,
    ASE_SUCCESS = 0x3f4847a0,
    ASE_NotPresent = -1000,
    ASE_HWMalfunction = -999,
    ASE_InvalidParameter = -998,
    ASE_InvalidMode = -997,
    ASE_SPNotAdvancing = -996,
    ASE_NoClock = -995,
    ASE_NoMemory = -994
};

// Selectors of the future() queries that the capability probe makes.
enum : int32_t
{
    kAsioCanInputMonitor = 9,
    kAsioCanTimeInfo = 10,
    kAsioCanTimeCode = 11,
    kAsioCanTransport = 12,
    kAsioCanInputGain = 13,
    kAsioCanInputMeter = 14,
    kAsioCanOutputGain = 15,
    kAsioCanOutputMeter = 16,
    kAsioCanDoIoFormat = 0x23112004
};

enum : ASIOIoFormatType
{
    kASIOPCMFormat = 0,
    kASIODSDFormat = 1
};

// One past the last sample type code: names no sample type.
const ASIOSampleType ASIOSTLastEntry = 41;

struct ASIOChannelInfo
{
    int32_t channel;
    ASIOBool isInput;
    ASIOBool isActive;
    int32_t channelGroup;
    ASIOSampleType type;
    char name[32];
};
static_assert(sizeof(ASIOChannelInfo) == 52, "drivers fill exactly 52 bytes");
static_assert(offsetof(ASIOChannelInfo, type) == 16 && offsetof(ASIOChannelInfo, name) == 20,
              "no padding between the fields");

struct ASIOBufferInfo
{
    ASIOBool isInput;
    int32_t channelNum;
    void* buffers[2];
};
static_assert(offsetof(ASIOBufferInfo, buffers) == 8
              && sizeof(ASIOBufferInfo) == 8 + 2 * sizeof(void*),
              "two pointers after two integers: 16 bytes on x86, 24 on x64");

struct ASIOIoFormat
{
    ASIOIoFormatType FormatType;
    char future[512 - sizeof(ASIOIoFormatType)];
};
static_assert(sizeof(ASIOIoFormat) == 512, "drivers may read all 512 bytes");

// The host's callbacks are plain C functions, not methods: on 32-bit
// Windows they take the C convention, the caller popping the arguments.
#if defined(_WIN32) && defined(__i386__)
#define ASIOCALLBACK __cdecl
#else
#define ASIOCALLBACK
#endif

// A 64-bit count in two unsigned halves, high first: hi * 2^32 + lo.
struct ASIOSamples
{
    uint32_t hi;
    uint32_t lo;
};
static_assert(sizeof(ASIOSamples) == 8, "two 32-bit halves");

// Nanoseconds of the system clock, in the same two halves.
struct ASIOTimeStamp
{
    uint32_t hi;
    uint32_t lo;
};
static_assert(sizeof(ASIOTimeStamp) == 8, "two 32-bit halves");

// The value of a two-halves count.
inline uint64_t AsioWide(uint32_t hi, uint32_t lo)
{
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// Which fields of AsioTimeInfo the driver filled in.
enum : uint32_t
{
    kSystemTimeValid = 1,
    kSamplePositionValid = 2,
    kSampleRateValid = 4,
    kSpeedValid = 8,
    kSampleRateChanged = 16,
    kClockSourceChanged = 32
};

struct AsioTimeInfo
{
    double speed;
    ASIOTimeStamp systemTime;
    ASIOSamples samplePosition;
    ASIOSampleRate sampleRate;
    uint32_t flags;
    char reserved[12];
};
static_assert(sizeof(AsioTimeInfo) == 48 && offsetof(AsioTimeInfo, systemTime) == 8
              && offsetof(AsioTimeInfo, samplePosition) == 16
              && offsetof(AsioTimeInfo, sampleRate) == 24 && offsetof(AsioTimeInfo, flags) == 32,
              "eight-byte fields on eight-byte offsets, then the flags and 12 bytes");

struct ASIOTimeCode
{
    double speed;
    ASIOSamples timeCodeSamples;
    uint32_t flags;
    char future[64];
};
static_assert(offsetof(ASIOTimeCode, timeCodeSamples) == 8 && offsetof(ASIOTimeCode, flags) == 16
              && offsetof(ASIOTimeCode, future) == 20 && sizeof(ASIOTimeCode) == 88,
              "84 bytes of fields, padded to the double's alignment");

struct ASIOTime
{
    int32_t reserved[4];
    AsioTimeInfo timeInfo;
    ASIOTimeCode timeCode;
};
static_assert(offsetof(ASIOTime, timeInfo) == 16 && offsetof(ASIOTime, timeCode) == 64,
              "the time info after 16 reserved bytes, the time code after it");

struct ASIOClockSource
{
    int32_t index;
    int32_t associatedChannel;
    int32_t associatedGroup;
    ASIOBool isCurrentSource;
    char name[32];
};
static_assert(sizeof(ASIOClockSource) == 48 && offsetof(ASIOClockSource, name) == 16,
              "four integers and 32 bytes of name");

// What the driver asks the host through asioMessage.
enum : int32_t
{
    kAsioSelectorSupported = 1,
    kAsioEngineVersion = 2,
    kAsioResetRequest = 3,
    kAsioBufferSizeChange = 4,
    kAsioResyncRequest = 5,
    kAsioLatenciesChanged = 6,
    kAsioSupportsTimeInfo = 7,
    kAsioSupportsTimeCode = 8,
    kAsioMMCCommand = 9,
    kAsioSupportsInputMonitor = 10,
    kAsioSupportsInputGain = 11,
    kAsioSupportsInputMeter = 12,
    kAsioSupportsOutputGain = 13,
    kAsioSupportsOutputMeter = 14,
    kAsioOverload = 15
};

// The host's side of a stream, in this order.
struct ASIOCallbacks
{
    void (ASIOCALLBACK* bufferSwitch)(int32_t doubleBufferIndex, ASIOBool directProcess);
    void (ASIOCALLBACK* sampleRateDidChange)(ASIOSampleRate sRate);
    int32_t (ASIOCALLBACK* asioMessage)(int32_t selector, int32_t value, void* message,
                                        double* opt);
    ASIOTime* (ASIOCALLBACK* bufferSwitchTimeInfo)(ASIOTime* params, int32_t doubleBufferIndex,
                                                   ASIOBool directProcess);
};
static_assert(sizeof(ASIOCallbacks) == 4 * sizeof(void*), "four function pointers");

struct IASIO : public IUnknown
{
    virtual ASIOBool ASIOMETHOD init(void* sysHandle) = 0;
    virtual void ASIOMETHOD getDriverName(char* name) = 0;
    virtual int32_t ASIOMETHOD getDriverVersion() = 0;
    virtual void ASIOMETHOD getErrorMessage(char* string) = 0;
    virtual ASIOError ASIOMETHOD start() = 0;
    virtual ASIOError ASIOMETHOD stop() = 0;
    virtual ASIOError ASIOMETHOD getChannels(int32_t* numInputChannels,
                                             int32_t* numOutputChannels) = 0;
    virtual ASIOError ASIOMETHOD getLatencies(int32_t* inputLatency, int32_t* outputLatency) = 0;
    virtual ASIOError ASIOMETHOD getBufferSize(int32_t* minSize, int32_t* maxSize,
                                               int32_t* preferredSize,
                                               int32_t* granularity) = 0;
    virtual ASIOError ASIOMETHOD canSampleRate(ASIOSampleRate sampleRate) = 0;
    virtual ASIOError ASIOMETHOD getSampleRate(ASIOSampleRate* sampleRate) = 0;
    virtual ASIOError ASIOMETHOD setSampleRate(ASIOSampleRate sampleRate) = 0;
    virtual ASIOError ASIOMETHOD getClockSources(ASIOClockSource* clocks,
                                                 int32_t* numSources) = 0;
    virtual ASIOError ASIOMETHOD setClockSource(int32_t reference) = 0;
    virtual ASIOError ASIOMETHOD getSamplePosition(ASIOSamples* sPos,
                                                   ASIOTimeStamp* tStamp) = 0;
    virtual ASIOError ASIOMETHOD getChannelInfo(ASIOChannelInfo* info) = 0;
    virtual ASIOError ASIOMETHOD createBuffers(ASIOBufferInfo* bufferInfos, int32_t numChannels,
                                               int32_t bufferSize,
                                               ASIOCallbacks* callbacks) = 0;
    virtual ASIOError ASIOMETHOD disposeBuffers() = 0;
    virtual ASIOError ASIOMETHOD controlPanel() = 0;
    virtual ASIOError ASIOMETHOD future(int32_t selector, void* opt) = 0;
    virtual ASIOError ASIOMETHOD outputReady() = 0;
};

// False for the two success answers (ASE_OK and ASE_SUCCESS), true otherwise.
inline bool AsioFailed(ASIOError result)
{
    return result != ASE_OK && result != ASE_SUCCESS;
}

#endif
