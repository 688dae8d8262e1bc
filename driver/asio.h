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

// Records that the tool only passes through by pointer.
struct ASIOSamples;
struct ASIOTimeStamp;
struct ASIOClockSource;
struct ASIOCallbacks;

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
