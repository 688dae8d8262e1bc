// A class exists when ASIOPROBE_TESTDRIVER_DIR (else the directory of this
// library) holds "<CLSID>.script". The script is read again for every
// instance, so a test may rewrite it between two creations.
#include "testdriver/server.h"

#include <atomic>
#include <string>

#include "testdriver/driver.h"
#include "testdriver/module.h"
#include "testdriver/parser.h"
#include "testdriver/trace.h"

namespace testdriver
{

namespace
{

std::atomic<long> liveObjects(0);

const IID unknownId = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
const IID classFactoryId = { 0x00000001, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

std::string ScriptDirectory()
{
    std::string dir;
    if ( !GetEnvironment("ASIOPROBE_TESTDRIVER_DIR", dir) || dir.empty() )
        dir = ModuleDirectory();
    return dir;
}

std::string PathFor(const CLSID& clsid, const char* extension)
{
    std::string dir = ScriptDirectory();
    if ( !dir.empty() && dir.back() != '/' && dir.back() != '\\' )
        dir += '/';
    return dir + GuidText(clsid) + extension;
}

bool ReadFile(const std::string& path, std::string& contents)
{
    std::FILE* file = OpenFile(path, "rb");
    if ( !file )
        return false;
    char buffer[4096];
    size_t count;
    while ( (count = std::fread(buffer, 1, sizeof buffer, file)) > 0 )
        contents.append(buffer, count);
    std::fclose(file);
    return true;
}

// CLASS_E_CLASSNOTAVAILABLE without a script or with a faulty one; the
// fault goes to the trace.
HRESULT LoadScript(const CLSID& clsid, Script& script)
{
    std::string text;
    if ( !ReadFile(PathFor(clsid, ".script"), text) )
        return CLASS_E_CLASSNOTAVAILABLE;
    std::string error;
    if ( !ParseScript(text, script, error) )
    {
        Trace(PathFor(clsid, ".trace")).Write("script error: " + error);
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return S_OK;
}

class ClassFactory final : public IClassFactory
{
public:
    explicit ClassFactory(const CLSID& clsid) : m_clsid(clsid) { CountObject(+1); }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if ( !out )
            return E_POINTER;
        if ( iid != unknownId && iid != classFactoryId )
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return ++m_refs; }

    ULONG Release() override
    {
        const ULONG refs = --m_refs;
        if ( refs == 0 )
        {
            delete this;
            CountObject(-1);
        }
        return refs;
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if ( !out )
            return E_POINTER;
        *out = nullptr;
        if ( outer )
            return CLASS_E_NOAGGREGATION;
        if ( iid != unknownId && iid != m_clsid )
            return E_NOINTERFACE;
        Script script;
        const HRESULT hr = LoadScript(m_clsid, script);
        if ( FAILED(hr) )
            return hr;
        *out = static_cast<IASIO*>(new TestDriver(m_clsid, script, Trace(PathFor(m_clsid, ".trace"))));
        return S_OK;
    }

    HRESULT LockServer(int32_t lock) override
    {
        CountObject(lock ? +1 : -1);
        return S_OK;
    }

private:
    CLSID m_clsid;
    ULONG m_refs = 1;
};

} // anonymous namespace

void CountObject(int change)
{
    liveObjects += change;
}

} // namespace testdriver

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    using namespace testdriver;
    if ( !out )
        return E_POINTER;
    *out = nullptr;

    // Checked here as well as at CreateInstance, so that a class without a
    // usable script is unknown to COM, as an unregistered class would be.
    Script script;
    const HRESULT hr = LoadScript(clsid, script);
    if ( FAILED(hr) )
        return hr;

    ClassFactory* factory = new ClassFactory(clsid);
    const HRESULT answer = factory->QueryInterface(iid, out);
    factory->Release();
    return answer;
}

extern "C" HRESULT DllCanUnloadNow()
{
    return testdriver::liveObjects == 0 ? S_OK : S_FALSE;
}
