// The binary interface the test driver offers, declared here on its own as
// a driver from another compiler and another header has it: COM's types and
// codes, ASIO's records, and each vtable as a table of plain functions that
// take the object first. The host's declarations (driver/asio.h and the COM
// headers) are not used, so that a fault in them shows as wrong values or a
// crash in the end-to-end cases rather than being matched by the same fault
// here.
//
// The calling conventions come from the build (CMakeLists.txt beside this
// file): TESTDRIVER_STDCALL for IUnknown's and IClassFactory's methods and
// the exported entry points, TESTDRIVER_THISCALL for IASIO's own methods,
// TESTDRIVER_CDECL for the host's callbacks.
#ifndef ASIOPROBE_TESTDRIVER_ABI_H
#define ASIOPROBE_TESTDRIVER_ABI_H

#include <cstddef>
#include <cstdint>

namespace testdriver
{

// COM, with the names Windows gives them: the rest of the driver reads as
// any Windows driver does.

typedef int32_t HRESULT;
typedef uint32_t ULONG;

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");
typedef GUID CLSID;
typedef GUID IID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b)
{
    if ( a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3 )
        return false;
    for ( int i = 0; i < 8; ++i )
        if ( a.Data4[i] != b.Data4[i] )
            return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

const HRESULT S_OK = 0;
const HRESULT S_FALSE = 1;
const HRESULT E_NOINTERFACE = int32_t(0x80004002);
const HRESULT E_POINTER = int32_t(0x80004003);
const HRESULT CLASS_E_NOAGGREGATION = int32_t(0x80040110);
const HRESULT CLASS_E_CLASSNOTAVAILABLE = int32_t(0x80040111);

inline bool FAILED(HRESULT result) { return result < 0; }

const IID IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
const IID IID_IClassFactory = { 0x00000001, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

// IClassFactory's slots, IUnknown's three first.
struct ClassFactoryTable
{
    HRESULT (TESTDRIVER_STDCALL* QueryInterface)(void* self, const GUID* iid, void** out);
    ULONG (TESTDRIVER_STDCALL* AddRef)(void* self);
    ULONG (TESTDRIVER_STDCALL* Release)(void* self);
    HRESULT (TESTDRIVER_STDCALL* CreateInstance)(void* self, void* outer, const GUID* iid,
                                                 void** out);
    HRESULT (TESTDRIVER_STDCALL* LockServer)(void* self, int32_t lock);
};

// ASIO -----------------------------------------------------------------

typedef int32_t ASIOError;
typedef int32_t ASIOBool;
typedef int32_t ASIOSampleType;
typedef int32_t ASIOIoFormatType;
typedef double ASIOSampleRate;

const ASIOBool ASIOFalse = 0;
const ASIOBool ASIOTrue = 1;

const ASIOError ASE_OK = 0;
const ASIOError ASE_SUCCESS = 0x3f4847a0;
const ASIOError ASE_NotPresent = -1000;

const int32_t kAsioCanDoIoFormat = 0x23112004;

struct ASIOChannelInfo
{
    int32_t channel;
    ASIOBool isInput;
    ASIOBool isActive;
    int32_t channelGroup;
    ASIOSampleType type;
    char name[32];
};
static_assert(sizeof(ASIOChannelInfo) == 52 && offsetof(ASIOChannelInfo, name) == 20,
              "five integers and 32 bytes of name");

struct ASIOIoFormat
{
    ASIOIoFormatType FormatType;
    char future[508];
};
static_assert(sizeof(ASIOIoFormat) == 512, "512 bytes");

const ASIOError ASE_InvalidParameter = -998;
const ASIOError ASE_InvalidMode = -997;

// hi * 2^32 + lo: samples, or nanoseconds of the system clock.
struct ASIOSamples
{
    uint32_t hi;
    uint32_t lo;
};
typedef ASIOSamples ASIOTimeStamp;

const uint32_t kSystemTimeValid = 1;
const uint32_t kSamplePositionValid = 2;
const uint32_t kSampleRateValid = 4;

struct ASIOTime
{
    int32_t reserved[4];
    struct
    {
        double speed;
        ASIOTimeStamp systemTime;
        ASIOSamples samplePosition;
        double sampleRate;
        uint32_t flags;
        char reserved[12];
    } timeInfo;
    struct
    {
        double speed;
        ASIOSamples timeCodeSamples;
        uint32_t flags;
        char future[64];
    } timeCode;
};
static_assert(offsetof(ASIOTime, timeInfo) == 16 && offsetof(ASIOTime, timeCode) == 64
              && sizeof(ASIOTime) == 152, "16 reserved bytes, 48 of time info, 88 of time code");

struct ASIOClockSource
{
    int32_t index;
    int32_t associatedChannel;
    int32_t associatedGroup;
    ASIOBool isCurrentSource;
    char name[32];
};
static_assert(sizeof(ASIOClockSource) == 48, "four integers and 32 bytes of name");

struct ASIOBufferInfo
{
    ASIOBool isInput;
    int32_t channelNum;
    void* buffers[2];
};

const int32_t kAsioSelectorSupported = 1;
const int32_t kAsioEngineVersion = 2;
const int32_t kAsioSupportsTimeInfo = 7;

// The host's functions: plain C functions, TESTDRIVER_CDECL on x86.
struct ASIOCallbacks
{
    void (TESTDRIVER_CDECL* bufferSwitch)(int32_t index, ASIOBool directProcess);
    void (TESTDRIVER_CDECL* sampleRateDidChange)(double rate);
    int32_t (TESTDRIVER_CDECL* asioMessage)(int32_t selector, int32_t value, void* message,
                                            double* opt);
    ASIOTime* (TESTDRIVER_CDECL* bufferSwitchTimeInfo)(ASIOTime* params, int32_t index,
                                                       ASIOBool directProcess);
};

// IASIO's slots in their order: IUnknown's three, then IASIO's own.
struct AsioTable
{
    HRESULT (TESTDRIVER_STDCALL* QueryInterface)(void* self, const GUID* iid, void** out);
    ULONG (TESTDRIVER_STDCALL* AddRef)(void* self);
    ULONG (TESTDRIVER_STDCALL* Release)(void* self);

    ASIOBool (TESTDRIVER_THISCALL* init)(void* self, void* sysHandle);
    void (TESTDRIVER_THISCALL* getDriverName)(void* self, char* name);
    int32_t (TESTDRIVER_THISCALL* getDriverVersion)(void* self);
    void (TESTDRIVER_THISCALL* getErrorMessage)(void* self, char* string);
    ASIOError (TESTDRIVER_THISCALL* start)(void* self);
    ASIOError (TESTDRIVER_THISCALL* stop)(void* self);
    ASIOError (TESTDRIVER_THISCALL* getChannels)(void* self, int32_t* numInputChannels,
                                                 int32_t* numOutputChannels);
    ASIOError (TESTDRIVER_THISCALL* getLatencies)(void* self, int32_t* inputLatency,
                                                  int32_t* outputLatency);
    ASIOError (TESTDRIVER_THISCALL* getBufferSize)(void* self, int32_t* minSize,
                                                   int32_t* maxSize, int32_t* preferredSize,
                                                   int32_t* granularity);
    ASIOError (TESTDRIVER_THISCALL* canSampleRate)(void* self, ASIOSampleRate sampleRate);
    ASIOError (TESTDRIVER_THISCALL* getSampleRate)(void* self, ASIOSampleRate* sampleRate);
    ASIOError (TESTDRIVER_THISCALL* setSampleRate)(void* self, ASIOSampleRate sampleRate);
    ASIOError (TESTDRIVER_THISCALL* getClockSources)(void* self, ASIOClockSource* clocks,
                                                     int32_t* numSources);
    ASIOError (TESTDRIVER_THISCALL* setClockSource)(void* self, int32_t reference);
    ASIOError (TESTDRIVER_THISCALL* getSamplePosition)(void* self, ASIOSamples* sPos,
                                                       ASIOTimeStamp* tStamp);
    ASIOError (TESTDRIVER_THISCALL* getChannelInfo)(void* self, ASIOChannelInfo* info);
    ASIOError (TESTDRIVER_THISCALL* createBuffers)(void* self, ASIOBufferInfo* bufferInfos,
                                                   int32_t numChannels, int32_t bufferSize,
                                                   ASIOCallbacks* callbacks);
    ASIOError (TESTDRIVER_THISCALL* disposeBuffers)(void* self);
    ASIOError (TESTDRIVER_THISCALL* controlPanel)(void* self);
    ASIOError (TESTDRIVER_THISCALL* future)(void* self, int32_t selector, void* opt);
    ASIOError (TESTDRIVER_THISCALL* outputReady)(void* self);
};

} // namespace testdriver

#endif
