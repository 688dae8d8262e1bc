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

// Serves COM class factories for classes that exist as script files. DllGetClassObject loads the
// script only to see that it parses, then hands out a ClassFactory; CreateInstance loads it afresh
// and gives the result to a new TestDriver. The host's calls enter through a table of free
// functions, which find the ClassFactory behind the object pointer and forward to its member. This
// counter, changed through CountObject, decides what DllCanUnloadNow answers.
std::atomic<long> liveObjects(0);

std::string ScriptDirectory()
{
    std::string dir;
    // A variable that is set but empty counts as unset.
    if ( !GetEnvironment("ASIOPROBE_TESTDRIVER_DIR", dir) || dir.empty() )
        dir = ModuleDirectory();
    return dir;
}

std::string PathFor(const CLSID& clsid, const char* extension)
{
    std::string dir = ScriptDirectory();
    // An empty directory stays empty, since a slash added to it would make the path start at the
    // root.
    if ( !dir.empty() && dir.back() != '/' && dir.back() != '\\' )
        dir += '/';
    return dir + GuidText(clsid) + extension;
}

// Appends to what `contents` already holds, so callers pass an empty string.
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
        // The caller gets the same code as for a missing script; this line tells the two cases
        // apart.
        Trace(PathFor(clsid, ".trace")).Write("script error: " + error);
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return S_OK;
}

// IClassFactory's slots, each calling the member of the same name; the
// order matters.
extern const ClassFactoryTable classFactoryTable;

class ClassFactory
{
public:
    explicit ClassFactory(const CLSID& clsid) : m_clsid(clsid) { CountObject(+1); }

    void* Interface() { return &m_object; }
    static ClassFactory& FromInterface(void* object)
    {
        return *static_cast<Object*>(object)->factory;
    }

    HRESULT QueryInterface(REFIID iid, void** out)
    {
        if ( !out )
            return E_POINTER;
        if ( iid != IID_IUnknown && iid != IID_IClassFactory )
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = Interface();
        AddRef();
        return S_OK;
    }

    ULONG AddRef() { return ++m_refs; }

    ULONG Release()
    {
        const ULONG refs = --m_refs;
        if ( refs == 0 )
        {
            // `refs` is a copy because m_refs is gone after this. The count drops last, so the
            // server does not report itself unloadable while the factory is still being destroyed.
            delete this;
            CountObject(-1);
        }
        return refs;
    }

    HRESULT CreateInstance(void* outer, REFIID iid, void** out)
    {
        if ( !out )
            return E_POINTER;
        *out = nullptr;
        if ( outer )
            return CLASS_E_NOAGGREGATION;
        if ( iid != IID_IUnknown && iid != m_clsid )
            return E_NOINTERFACE;
        Script script;
        const HRESULT hr = LoadScript(m_clsid, script);
        if ( FAILED(hr) )
            return hr;
        if ( script.crashAtExit )
            CrashAtExit(PathFor(m_clsid, ".trace"));
        *out = (new TestDriver(m_clsid, script, Trace(PathFor(m_clsid, ".trace"))))->Interface();
        return S_OK;
    }

    HRESULT LockServer(int32_t lock)
    {
        // Locks share the counter with the objects, so each lock needs its own unlock before the
        // count can return to zero.
        CountObject(lock ? +1 : -1);
        return S_OK;
    }

private:
    struct Object
    {
        // Must stay the first member: a COM caller reads the function table's address from the
        // start of the object.
        const ClassFactoryTable* table;
        ClassFactory* factory;
    };

    CLSID m_clsid;
    ULONG m_refs = 1;
    // Holds this factory's own address, so a copy of the factory would forward calls to the
    // original.
    Object m_object{&classFactoryTable, this};
};

HRESULT TESTDRIVER_STDCALL FactoryQueryInterface(void* self, const IID* iid, void** out)
{
    return ClassFactory::FromInterface(self).QueryInterface(*iid, out);
}

ULONG TESTDRIVER_STDCALL FactoryAddRef(void* self)
{
    return ClassFactory::FromInterface(self).AddRef();
}

ULONG TESTDRIVER_STDCALL FactoryRelease(void* self)
{
    return ClassFactory::FromInterface(self).Release();
}

HRESULT TESTDRIVER_STDCALL FactoryCreateInstance(void* self, void* outer, const IID* iid,
                                                 void** out)
{
    return ClassFactory::FromInterface(self).CreateInstance(outer, *iid, out);
}

HRESULT TESTDRIVER_STDCALL FactoryLockServer(void* self, int32_t lock)
{
    return ClassFactory::FromInterface(self).LockServer(lock);
}

const ClassFactoryTable classFactoryTable = {
    FactoryQueryInterface,
    FactoryAddRef,
    FactoryRelease,
    FactoryCreateInstance,
    FactoryLockServer,
};

} // anonymous namespace

void CountObject(int change)
{
    liveObjects += change;
}

} // namespace testdriver

extern "C" testdriver::HRESULT TESTDRIVER_STDCALL
DllGetClassObject(const testdriver::CLSID* clsid, const testdriver::IID* iid, void** out)
{
    using namespace testdriver;
    if ( !out )
        return E_POINTER;
    *out = nullptr;

    // Checked here as well as at CreateInstance, so that a class without a
    // usable script is unknown to COM, as an unregistered class would be.
    Script script;
    const HRESULT hr = LoadScript(*clsid, script);
    if ( FAILED(hr) )
        return hr;

    ClassFactory* factory = new ClassFactory(*clsid);
    const HRESULT answer = factory->QueryInterface(*iid, out);
    // Gives up the creator's reference. If QueryInterface succeeded, the count goes from 2 to 1
    // and the caller holds the factory; if it refused the interface, it goes from 1 to 0 and the
    // factory is deleted.
    factory->Release();
    return answer;
}

extern "C" testdriver::HRESULT TESTDRIVER_STDCALL DllCanUnloadNow()
{
    return testdriver::liveObjects == 0 ? testdriver::S_OK : testdriver::S_FALSE;
}
