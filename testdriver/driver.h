// The scripted IASIO object: answers every call as its Script says and
// writes a trace line for each.
//
// The last Release destroys the object ("destroy" in the trace) but keeps
// its memory: a host that goes on using it leaves lines after "destroy"
// (a second last Release: "Release after destroy") instead of undefined
// behaviour that could hide the fault.
#ifndef ASIOPROBE_TESTDRIVER_DRIVER_H
#define ASIOPROBE_TESTDRIVER_DRIVER_H

#include "driver/asio.h"
#include "testdriver/script.h"
#include "testdriver/trace.h"

namespace testdriver
{

class TestDriver : public IASIO
{
public:
    TestDriver(const CLSID& clsid, const Script& script, const Trace& trace);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    ASIOBool init(void* sysHandle) override;
    void getDriverName(char* name) override;
    int32_t getDriverVersion() override;
    void getErrorMessage(char* string) override;
    ASIOError start() override;
    ASIOError stop() override;
    ASIOError getChannels(int32_t* numInputChannels, int32_t* numOutputChannels) override;
    ASIOError getLatencies(int32_t* inputLatency, int32_t* outputLatency) override;
    ASIOError getBufferSize(int32_t* minSize, int32_t* maxSize,
                            int32_t* preferredSize, int32_t* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getSampleRate(ASIOSampleRate* sampleRate) override;
    ASIOError setSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getClockSources(ASIOClockSource* clocks, int32_t* numSources) override;
    ASIOError setClockSource(int32_t reference) override;
    ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) override;
    ASIOError getChannelInfo(ASIOChannelInfo* info) override;
    ASIOError createBuffers(ASIOBufferInfo* bufferInfos, int32_t numChannels,
                            int32_t bufferSize, ASIOCallbacks* callbacks) override;
    ASIOError disposeBuffers() override;
    ASIOError controlPanel() override;
    ASIOError future(int32_t selector, void* opt) override;
    ASIOError outputReady() override;

private:
    // Does what the script's misdeeds for the operation say, if any.
    void Misbehave(const char* operation) const;
    // Writes the line and returns `result`.
    ASIOError Traced(const std::string& call, ASIOError result) const;

    CLSID m_clsid;
    Script m_script;
    Trace m_trace;
    ULONG m_refs = 1;
    bool m_destroyed = false;
};

} // namespace testdriver

#endif
