// The ASIO driver interface as this tool calls it: IASIO with its slots in
// the order every driver is built against, the records that cross it and the
// result codes. Every ASIO integer is 32 bits wide on every platform.
#ifndef ASIOPROBE_DRIVER_ASIO_H
#define ASIOPROBE_DRIVER_ASIO_H

#include <cstdint>

#include "platform/com.h"

typedef int32_t ASIOError;
typedef int32_t ASIOBool;
typedef int32_t ASIOSampleType;
typedef int32_t ASIOIoFormatType;
typedef double ASIOSampleRate;

enum : ASIOBool
{
    ASIOFalse = 0,
    ASIOTrue = 1
};

enum : ASIOError
{
    ASE_OK = 0,
    ASE_SUCCESS = 0x3f4847a0,
    ASE_NotPresent = -1000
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

struct ASIOBufferInfo
{
    ASIOBool isInput;
    int32_t channelNum;
    void* buffers[2];
};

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
    virtual ASIOBool init(void* sysHandle) = 0;
    virtual void getDriverName(char* name) = 0;
    virtual int32_t getDriverVersion() = 0;
    virtual void getErrorMessage(char* string) = 0;
    virtual ASIOError start() = 0;
    virtual ASIOError stop() = 0;
    virtual ASIOError getChannels(int32_t* numInputChannels, int32_t* numOutputChannels) = 0;
    virtual ASIOError getLatencies(int32_t* inputLatency, int32_t* outputLatency) = 0;
    virtual ASIOError getBufferSize(int32_t* minSize, int32_t* maxSize,
                                    int32_t* preferredSize, int32_t* granularity) = 0;
    virtual ASIOError canSampleRate(ASIOSampleRate sampleRate) = 0;
    virtual ASIOError getSampleRate(ASIOSampleRate* sampleRate) = 0;
    virtual ASIOError setSampleRate(ASIOSampleRate sampleRate) = 0;
    virtual ASIOError getClockSources(ASIOClockSource* clocks, int32_t* numSources) = 0;
    virtual ASIOError setClockSource(int32_t reference) = 0;
    virtual ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) = 0;
    virtual ASIOError getChannelInfo(ASIOChannelInfo* info) = 0;
    virtual ASIOError createBuffers(ASIOBufferInfo* bufferInfos, int32_t numChannels,
                                    int32_t bufferSize, ASIOCallbacks* callbacks) = 0;
    virtual ASIOError disposeBuffers() = 0;
    virtual ASIOError controlPanel() = 0;
    virtual ASIOError future(int32_t selector, void* opt) = 0;
    virtual ASIOError outputReady() = 0;
};

// False for the two success answers (ASE_OK and ASE_SUCCESS), true otherwise.
inline bool AsioFailed(ASIOError result)
{
    return result != ASE_OK && result != ASE_SUCCESS;
}

#endif
