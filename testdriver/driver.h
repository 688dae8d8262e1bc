// The scripted IASIO object: answers every call as its Script says and
// writes a trace line for each.
//
// The last Release destroys the object ("destroy" in the trace) but keeps
// its memory: a host that goes on using it leaves lines after "destroy"
// (a second last Release: "Release after destroy") instead of undefined
// behaviour that could hide the fault.
//
// The class has no virtual functions: the host calls it through the plain
// table of asiotable.cpp, laid out as abi.h declares IASIO.
#ifndef ASIOPROBE_TESTDRIVER_DRIVER_H
#define ASIOPROBE_TESTDRIVER_DRIVER_H

#include <memory>

#include "testdriver/abi.h"
#include "testdriver/script.h"
#include "testdriver/stream.h"
#include "testdriver/trace.h"

namespace testdriver
{

// IASIO's slots, each calling the member of the same name.
extern const AsioTable asioTable;

class TestDriver
{
public:
    TestDriver(const CLSID& clsid, const Script& script, const Trace& trace);

    // The interface pointer the host holds, and the driver behind one.
    void* Interface() { return &m_object; }
    static TestDriver& FromInterface(void* object)
    {
        return *static_cast<Object*>(object)->driver;
    }

    HRESULT QueryInterface(REFIID iid, void** out);
    ULONG AddRef();
    ULONG Release();

    ASIOBool init(void* sysHandle);
    void getDriverName(char* name);
    int32_t getDriverVersion();
    void getErrorMessage(char* string);
    ASIOError start();
    ASIOError stop();
    ASIOError getChannels(int32_t* numInputChannels, int32_t* numOutputChannels);
    ASIOError getLatencies(int32_t* inputLatency, int32_t* outputLatency);
    ASIOError getBufferSize(int32_t* minSize, int32_t* maxSize,
                            int32_t* preferredSize, int32_t* granularity);
    ASIOError canSampleRate(ASIOSampleRate sampleRate);
    ASIOError getSampleRate(ASIOSampleRate* sampleRate);
    ASIOError setSampleRate(ASIOSampleRate sampleRate);
    ASIOError getClockSources(ASIOClockSource* clocks, int32_t* numSources);
    ASIOError setClockSource(int32_t reference);
    ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp);
    ASIOError getChannelInfo(ASIOChannelInfo* info);
    ASIOError createBuffers(ASIOBufferInfo* bufferInfos, int32_t numChannels,
                            int32_t bufferSize, ASIOCallbacks* callbacks);
    ASIOError disposeBuffers();
    ASIOError controlPanel();
    ASIOError future(int32_t selector, void* opt);
    ASIOError outputReady();

private:
    // What an interface pointer points at: the table first, as every COM
    // object has it.
    struct Object
    {
        const AsioTable* table;
        TestDriver* driver;
    };

    // Does what the script's misdeeds for the operation say, if any.
    void Misbehave(const char* operation) const;
    // Writes the line and returns `result`.
    ASIOError Traced(const std::string& call, ASIOError result) const;

    CLSID m_clsid;
    Script m_script;
    Trace m_trace;
    ULONG m_refs = 1;
    bool m_destroyed = false;
    Object m_object{&asioTable, this};
    // From createBuffers to disposeBuffers.
    std::unique_ptr<DriverStream> m_stream;
    bool m_started = false;
};

} // namespace testdriver

#endif
