// DriverEntry's driver operations: creating, initialising and releasing the
// instance, and one forwarder per IASIO call with a fixed answer while no
// instance is held. Each call into the driver is a DriverCall.
#include "catalogue/driverentry.h"

#include <cstring>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

#include "driver/drivercall.h"
#include "driver/drivertext.h"
#include "platform/drivercall.h"
#include "platform/visibletext.h"

// For callers content with the log's account: the step and code are gathered all the same, then
// dropped.
ASIOError DriverEntry::LoadDriver(void* sysHandle)
{
    DriverFailure unused;
    return LoadDriver(sysHandle, unused);
}

ASIOError DriverEntry::LoadDriver(void* sysHandle, DriverFailure& failure)
{
    // A second load without an UnloadDriver between is refused. Going on would overwrite the held
    // pointer and lose its reference.
    if ( driver )
        return ASE_NotPresent;

    // A text that is not a class id leaves the id null, and creation then
    // fails with the reason that COM gives.
    CLSID classId;
    std::memset(&classId, 0, sizeof(classId));
    CLSIDFromString(clsid.wc_str(), &classId);

    void* instance = nullptr;
    // Declared outside the block so that the DriverCall ends, and the locale is back, before the
    // result is tested and logged.
    HRESULT hr;
    {
        // Loading the library runs the driver's own code too.
        const DriverCall call(name, "CoCreateInstance");
        // The class id is passed as the interface id too: ASIO has no interface id common to its
        // drivers, and each answers to its own class id.
        hr = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, classId, &instance);
    }
    if ( FAILED(hr) )
    {
        wxLogError(wxGetTranslation("Fail to create driver %s instance. Error code 0x%08x."),
                   clsid, static_cast<unsigned>(hr));
        failure.step = DriverFailure::kCreate;
        // Widened through uint32_t so that the code stays positive: 0x80040154 is kept as
        // 2147746132, where a direct conversion of the signed HRESULT would give a negative
        // number.
        failure.code = static_cast<uint32_t>(hr);
        return ASE_NotPresent;
    }
    driver = static_cast<IASIO*>(instance);
    // The instance's first method, QueryInterface, is the driver's own
    // code, in the library that COM loaded for it.
    platform::NoteDriverModule(name, (*static_cast<void* const* const*>(instance))[0]);

    ASIOBool initialised;
    {
        const DriverCall call(name, "init");
        initialised = driver->init(sysHandle);
    }
    // init() answers an ASIOBool, so the sense is the reverse of an ASIOError: 0 is the failure,
    // and any other value, 1 or -1 alike, counts as success.
    if ( initialised != 0 )
        return ASE_OK;

    wxLogError(wxGetTranslation("Fail to initialize %s."), name);
    failure.step = DriverFailure::kInit;
    failure.code = initialised;
    // Has to come before UnloadDriver below: once the instance is gone, ErrorMessage returns an
    // empty text without asking anyone.
    failure.message = ErrorMessage(&failure.rejectedMessage);
    // The driver's own words: never a format, never translated.
    wxLogError("%s", platform::WithoutLineEnd(failure.message));
    // Gives the instance back after a failed init, so that none is held on this path and a later
    // LoadDriver can try afresh.
    UnloadDriver();
    return ASE_NotPresent;
}

// May be called at any time: with no instance held it does nothing and still answers ASE_OK.
ASIOError DriverEntry::UnloadDriver()
{
    if ( driver )
    {
        // The member is cleared before Release runs, so that anything reaching this entry during
        // the driver's teardown finds no instance instead of one half destroyed.
        IASIO* held = driver;
        driver = nullptr;
        const DriverCall call(name, "Release");
        held->Release();
    }
    return ASE_OK;
}

wxString DriverEntry::ErrorMessage()
{
    return ErrorMessage(nullptr);
}

// Fetches the driver's text and, when `rejected` is given, the raw bytes of a text that would not
// convert. With no instance it returns early and leaves `rejected` as it was.
wxString DriverEntry::ErrorMessage(std::string* rejected)
{
    if ( !driver )
        return wxString();

    // Drivers are known to write past the 256 bytes they are promised, so
    // the buffer they get has zeroed slack behind it; only the first 256
    // bytes count.
    const size_t promised = 256;
    std::vector<char> buffer(promised + 4096, 0);
    {
        const DriverCall call(name, "getErrorMessage");
        driver->getErrorMessage(buffer.data());
    }
    const wxString message = ConvertDriverText(buffer.data(), promised);
    // Worked out from the converted message: bytes in the buffer with an empty message mean the
    // converter refused them. A message that converted sets this to empty.
    if ( rejected )
        *rejected = RejectedDriverText(buffer.data(), promised, message);
    return message;
}

// A version comes without an error code, so -1 stands for "no instance"; DriverInfo::Reset starts
// from the same value.
int32_t DriverEntry::getDriverVersion()
{
    if ( !driver )
        return -1;
    // The forwarders rely on this order: the return expression is evaluated first, then `call` is
    // destroyed, so the restoring happens after the driver has returned and leaves the answer
    // untouched.
    const DriverCall call(name, "getDriverVersion");
    return driver->getDriverVersion();
}

ASIOError DriverEntry::start()
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "start");
    return driver->start();
}

ASIOError DriverEntry::stop()
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "stop");
    return driver->stop();
}

// The counts are zeroed only when no instance is held. When a driver fails the call, they hold
// whatever it left there, so the result must be checked before they are used.
ASIOError DriverEntry::getChannels(int32_t* numInputChannels, int32_t* numOutputChannels)
{
    if ( driver )
    {
        const DriverCall call(name, "getChannels");
        return driver->getChannels(numInputChannels, numOutputChannels);
    }
    *numInputChannels = 0;
    *numOutputChannels = 0;
    return ASE_NotPresent;
}

ASIOError DriverEntry::getLatencies(int32_t* inputLatency, int32_t* outputLatency)
{
    if ( driver )
    {
        const DriverCall call(name, "getLatencies");
        return driver->getLatencies(inputLatency, outputLatency);
    }
    *inputLatency = 0;
    *outputLatency = 0;
    return ASE_NotPresent;
}

// All four pointers have one type, so a swapped pair would compile unnoticed: the order is
// minimum, maximum, preferred, granularity. In ASIO a granularity of -1 means sizes that are
// powers of two.
ASIOError DriverEntry::getBufferSize(int32_t* minSize, int32_t* maxSize,
                                     int32_t* preferredSize, int32_t* granularity)
{
    if ( driver )
    {
        const DriverCall call(name, "getBufferSize");
        return driver->getBufferSize(minSize, maxSize, preferredSize, granularity);
    }
    *minSize = 0;
    *maxSize = 0;
    *preferredSize = 0;
    *granularity = 0;
    return ASE_NotPresent;
}

ASIOError DriverEntry::canSampleRate(ASIOSampleRate sampleRate)
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "canSampleRate");
    return driver->canSampleRate(sampleRate);
}

// Without an instance `sampleRate` is not written, unlike the outputs of getChannels or
// getLatencies, so a caller keeps the value it had.
ASIOError DriverEntry::getSampleRate(ASIOSampleRate* sampleRate)
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "getSampleRate");
    return driver->getSampleRate(sampleRate);
}

ASIOError DriverEntry::setSampleRate(ASIOSampleRate sampleRate)
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "setSampleRate");
    return driver->setSampleRate(sampleRate);
}

// In ASIO `numSources` goes in as the room in `clocks` and comes back as the number filled.
// Without an instance it becomes 0 and `clocks` is not touched.
ASIOError DriverEntry::getClockSources(ASIOClockSource* clocks, int32_t* numSources)
{
    if ( driver )
    {
        const DriverCall call(name, "getClockSources");
        return driver->getClockSources(clocks, numSources);
    }
    *numSources = 0;
    return ASE_NotPresent;
}

ASIOError DriverEntry::setClockSource(int32_t reference)
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "setClockSource");
    return driver->setClockSource(reference);
}

ASIOError DriverEntry::getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "getSamplePosition");
    return driver->getSamplePosition(sPos, tStamp);
}

ASIOError DriverEntry::getChannelInfo(ASIOChannelInfo* info)
{
    if ( driver )
    {
        // The caller must have set `channel` and `isInput`: they tell the driver which channel is
        // meant, and they are read here, before the call, to name that channel in the note.
        const DriverCall call(name, "getChannelInfo", info->channel, info->isInput != ASIOFalse);
        return driver->getChannelInfo(info);
    }
    info->channelGroup = -1;
    info->type = 0;
    std::strcpy(info->name, "None");
    return ASE_NotPresent;
}

ASIOError DriverEntry::createBuffers(ASIOBufferInfo* bufferInfos, int32_t numChannels,
                                     int32_t bufferSize, ASIOCallbacks* callbacks)
{
    if ( driver )
    {
        const DriverCall call(name, "createBuffers");
        return driver->createBuffers(bufferInfos, numChannels, bufferSize, callbacks);
    }
    // Clears both buffer halves of each entry, so that a caller cannot mistake old pointers for
    // buffers. A count of 0 touches nothing.
    for ( int32_t i = 0; i < numChannels; ++i )
    {
        bufferInfos[i].buffers[0] = nullptr;
        bufferInfos[i].buffers[1] = nullptr;
    }
    return ASE_NotPresent;
}

ASIOError DriverEntry::disposeBuffers()
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "disposeBuffers");
    return driver->disposeBuffers();
}

ASIOError DriverEntry::controlPanel()
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "controlPanel");
    return driver->controlPanel();
}

// ASIO drivers confirm a selector with ASE_SUCCESS, not ASE_OK, so a comparison with ASE_OK would
// miss supported features; the probes test the answer with AsioFailed. What `opt` must point to
// depends on the selector, and it may be null for a plain question.
ASIOError DriverEntry::future(int32_t selector, void* opt)
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "future");
    return driver->future(selector, opt);
}

ASIOError DriverEntry::outputReady()
{
    if ( !driver )
        return ASE_NotPresent;
    const DriverCall call(name, "outputReady");
    return driver->outputReady();
}

// Makes no DriverCall, unlike getSamplePosition: that would copy the locale's name, which may
// allocate, and could call setlocale, which acts on the whole process, in the middle of an audio
// callback.
ASIOError DriverEntry::getSamplePositionInCallback(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    if ( !driver )
        return ASE_NotPresent;
    return driver->getSamplePosition(sPos, tStamp);
}

// Like getSamplePositionInCallback, goes to the driver directly, without noting the call or
// restoring anything after it.
ASIOError DriverEntry::outputReadyInCallback()
{
    if ( !driver )
        return ASE_NotPresent;
    return driver->outputReady();
}
