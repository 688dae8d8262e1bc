// IASIO's vtable as a driver from another compiler lays it out: plain
// functions with the object first and the calling convention written on
// each, in slot order (the order matters: it is the interface).
#include "testdriver/driver.h"

namespace testdriver
{

namespace
{

// Carries each call that comes in through the interface's table to the TestDriver behind it. The
// host passes the interface pointer as first argument; Self reads the driver pointer that the
// object holds beside its table, and the thunk passes the other arguments on unchanged and returns
// what the member returns. Nothing is kept or checked here, so a null out-pointer or a call after
// the last Release is for the member to handle. asioTable puts the thunks in slot order, and every
// TestDriver's object points at that one table.
TestDriver& Self(void* object)
{
    return TestDriver::FromInterface(object);
}

// iid is dereferenced before the member runs, so it must not be null; out may be null, which the
// member answers with E_POINTER.
HRESULT TESTDRIVER_STDCALL QueryInterface(void* self, const GUID* iid, void** out)
{
    return Self(self).QueryInterface(*iid, out);
}

ULONG TESTDRIVER_STDCALL AddRef(void* self)
{
    return Self(self).AddRef();
}

// The object pointer still resolves after the last Release, because the driver only marks itself
// destroyed and keeps its memory.
ULONG TESTDRIVER_STDCALL Release(void* self)
{
    return Self(self).Release();
}

// The IUnknown slots above and the IASIO slots from here on carry different calling conventions.
// On 32-bit x86, stdcall passes the object on the stack and thiscall in ECX, so a wrong mark would
// hand Self a garbage pointer.
ASIOBool TESTDRIVER_THISCALL Init(void* self, void* sysHandle)
{
    return Self(self).init(sysHandle);
}

void TESTDRIVER_THISCALL GetDriverName(void* self, char* name)
{
    Self(self).getDriverName(name);
}

int32_t TESTDRIVER_THISCALL GetDriverVersion(void* self)
{
    return Self(self).getDriverVersion();
}

void TESTDRIVER_THISCALL GetErrorMessage(void* self, char* string)
{
    Self(self).getErrorMessage(string);
}

ASIOError TESTDRIVER_THISCALL Start(void* self)
{
    return Self(self).start();
}

ASIOError TESTDRIVER_THISCALL Stop(void* self)
{
    return Self(self).stop();
}

ASIOError TESTDRIVER_THISCALL GetChannels(void* self, int32_t* numInputChannels,
                                          int32_t* numOutputChannels)
{
    return Self(self).getChannels(numInputChannels, numOutputChannels);
}

ASIOError TESTDRIVER_THISCALL GetLatencies(void* self, int32_t* inputLatency,
                                           int32_t* outputLatency)
{
    return Self(self).getLatencies(inputLatency, outputLatency);
}

ASIOError TESTDRIVER_THISCALL GetBufferSize(void* self, int32_t* minSize, int32_t* maxSize,
                                            int32_t* preferredSize, int32_t* granularity)
{
    return Self(self).getBufferSize(minSize, maxSize, preferredSize, granularity);
}

ASIOError TESTDRIVER_THISCALL CanSampleRate(void* self, ASIOSampleRate sampleRate)
{
    return Self(self).canSampleRate(sampleRate);
}

ASIOError TESTDRIVER_THISCALL GetSampleRate(void* self, ASIOSampleRate* sampleRate)
{
    return Self(self).getSampleRate(sampleRate);
}

ASIOError TESTDRIVER_THISCALL SetSampleRate(void* self, ASIOSampleRate sampleRate)
{
    return Self(self).setSampleRate(sampleRate);
}

ASIOError TESTDRIVER_THISCALL GetClockSources(void* self, ASIOClockSource* clocks,
                                              int32_t* numSources)
{
    return Self(self).getClockSources(clocks, numSources);
}

ASIOError TESTDRIVER_THISCALL SetClockSource(void* self, int32_t reference)
{
    return Self(self).setClockSource(reference);
}

ASIOError TESTDRIVER_THISCALL GetSamplePosition(void* self, ASIOSamples* sPos,
                                                ASIOTimeStamp* tStamp)
{
    return Self(self).getSamplePosition(sPos, tStamp);
}

ASIOError TESTDRIVER_THISCALL GetChannelInfo(void* self, ASIOChannelInfo* info)
{
    return Self(self).getChannelInfo(info);
}

ASIOError TESTDRIVER_THISCALL CreateBuffers(void* self, ASIOBufferInfo* bufferInfos,
                                            int32_t numChannels, int32_t bufferSize,
                                            ASIOCallbacks* callbacks)
{
    return Self(self).createBuffers(bufferInfos, numChannels, bufferSize, callbacks);
}

ASIOError TESTDRIVER_THISCALL DisposeBuffers(void* self)
{
    return Self(self).disposeBuffers();
}

ASIOError TESTDRIVER_THISCALL ControlPanel(void* self)
{
    return Self(self).controlPanel();
}

ASIOError TESTDRIVER_THISCALL Future(void* self, int32_t selector, void* opt)
{
    return Self(self).future(selector, opt);
}

ASIOError TESTDRIVER_THISCALL OutputReady(void* self)
{
    return Self(self).outputReady();
}

} // anonymous namespace

// The entries are matched to slots by position alone. Start, Stop, DisposeBuffers, ControlPanel
// and OutputReady share one signature, as do AddRef and Release, so swapping two of them would
// still compile and the host would reach the wrong method.
const AsioTable asioTable = {
    QueryInterface,
    AddRef,
    Release,
    Init,
    GetDriverName,
    GetDriverVersion,
    GetErrorMessage,
    Start,
    Stop,
    GetChannels,
    GetLatencies,
    GetBufferSize,
    CanSampleRate,
    GetSampleRate,
    SetSampleRate,
    GetClockSources,
    SetClockSource,
    GetSamplePosition,
    GetChannelInfo,
    CreateBuffers,
    DisposeBuffers,
    ControlPanel,
    Future,
    OutputReady,
};

} // namespace testdriver
