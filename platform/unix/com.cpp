// In-process COM servers on Linux. A class is found as COM finds it, under
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32; a host path ("/...") is a
// shared library exporting DllGetClassObject. Anything else is a Windows DLL,
// which cannot run here: creation fails as Windows fails for a file it
// cannot load.
#include "platform/unix/com.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <string>

#include <wx/log.h>

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/unix/paths.h"
#include "platform/unix/regtree.h"

namespace
{

// Everything runs on the main thread, as in a single-threaded apartment.
int initCount = 0;

// Loaded servers stay loaded to the end of the process: their objects may
// outlive the call that created them, and the process ends without running
// their exit code (platform/endprocess.h).
std::map<std::string, void*>& LoadedLibraries()
{
    static std::map<std::string, void*> libraries;
    return libraries;
}

// Reads `digits` hex digits at text[pos].
bool ReadHex(const wchar_t* text, size_t pos, int digits, uint32_t& value)
{
    value = 0;
    for ( int i = 0; i < digits; ++i )
    {
        const int digit = GetHexDigit(text[pos + i]);
        if ( digit < 0 )
            return false;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return true;
}

wxString FormatClsid(const CLSID& id)
{
    return wxString::Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                            static_cast<unsigned>(id.Data1), static_cast<unsigned>(id.Data2),
                            static_cast<unsigned>(id.Data3),
                            id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                            id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
}

// The classes whose libraries were handed to this process.
std::map<wxString, wxString>& HandedPaths()
{
    static std::map<wxString, wxString> paths;
    return paths;
}

// Of this process's view first, then of the 32-bit one: a process here
// loads the libraries of both.
bool FindServerPath(const CLSID& id, wxString& path)
{
    const std::map<wxString, wxString>::const_iterator handed = HandedPaths().find(FormatClsid(id));
    if ( handed != HandedPaths().end() )
    {
        path = handed->second;
        return !path.empty();
    }

    // COM looks the class up quietly; only the caller reports a failure.
    wxLogNull quiet;
    for ( RegKey::WOW64ViewMode mode : { RegKey::WOW64ViewMode_Default, RegKey::WOW64ViewMode_32 } )
    {
        RegKey key(RegKey::HKCR, "CLSID\\" + FormatClsid(id) + "\\InprocServer32", mode);
        if ( key.Exists() && key.QueryValue(wxString(), path) && !path.empty() )
            return true;
    }
    return false;
}

// Windows' answer for a server it cannot load: missing, or not a DLL of
// this machine's kind.
HRESULT FailToLoad(bool exists)
{
    return exists ? HRESULT_BAD_EXE_FORMAT : HRESULT_MOD_NOT_FOUND;
}

HRESULT LoadServer(const wxString& path, DllGetClassObjectFunc& entry)
{
    if ( !path.StartsWith("/") )
    {
        const wxString full = platform::IsAbsolutePath(path)
            ? path : platform::GetOSDirectory() + "\\SYSTEM32\\" + path;
        return FailToLoad(platform::FileExists(full));
    }

    const std::string name(path.fn_str());
    std::map<std::string, void*>& libraries = LoadedLibraries();
    std::map<std::string, void*>::iterator it = libraries.find(name);
    if ( it == libraries.end() )
    {
        // dlopen would wait on a FIFO for a writer; the scan refused it,
        // but the file may have changed since.
        if ( !platform::IsRegularFile(path) )
            return FailToLoad(false);
        void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if ( !handle )
            return FailToLoad(platform::IsRegularFile(path));
        it = libraries.insert(std::make_pair(name, handle)).first;
    }

    entry = reinterpret_cast<DllGetClassObjectFunc>(dlsym(it->second, "DllGetClassObject"));
    return entry ? S_OK : CO_E_ERRORINDLL;
}

} // anonymous namespace

namespace platform
{

void SetServerPath(const wxString& clsid, const wxString& path)
{
    // A text that is no class id is the null id, as creation takes it,
    // with no library: creation fails as it failed in the other process.
    CLSID id;
    const bool parsed = CLSIDFromString(clsid.wc_str(), &id) == S_OK;
    if ( !parsed )
        std::memset(&id, 0, sizeof(id));
    HandedPaths()[FormatClsid(id)] = parsed ? path : wxString();
}

} // namespace platform

HRESULT CoInitialize(LPVOID)
{
    return initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // No server is unloaded when the count reaches 0: dlclose would run its
    // destructors, and one that faults would take the run's status with it.
    if ( initCount > 0 )
        --initCount;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    static const CLSID nullId = { 0, 0, 0, { 0, 0, 0, 0, 0, 0, 0, 0 } };
    *clsid = nullId;
    if ( !text )
        return CO_E_CLASSSTRING;

    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, hex digits in either case.
    size_t length = 0;
    while ( text[length] && length < 39 )
        ++length;
    if ( length != 38 || text[0] != L'{' || text[37] != L'}'
         || text[9] != L'-' || text[14] != L'-' || text[19] != L'-' || text[24] != L'-' )
        return CO_E_CLASSSTRING;

    CLSID id;
    uint32_t part;
    if ( !ReadHex(text, 1, 8, id.Data1) )
        return CO_E_CLASSSTRING;
    if ( !ReadHex(text, 10, 4, part) )
        return CO_E_CLASSSTRING;
    id.Data2 = static_cast<uint16_t>(part);
    if ( !ReadHex(text, 15, 4, part) )
        return CO_E_CLASSSTRING;
    id.Data3 = static_cast<uint16_t>(part);
    static const size_t bytePositions[8] = { 20, 22, 25, 27, 29, 31, 33, 35 };
    for ( int i = 0; i < 8; ++i )
    {
        if ( !ReadHex(text, bytePositions[i], 2, part) )
            return CO_E_CLASSSTRING;
        id.Data4[i] = static_cast<uint8_t>(part);
    }
    *clsid = id;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context,
                         REFIID iid, LPVOID* out)
{
    if ( !out )
        return E_POINTER;
    *out = nullptr;
    if ( initCount == 0 )
        return CO_E_NOTINITIALIZED;
    if ( !(context & CLSCTX_INPROC_SERVER) )
        return REGDB_E_CLASSNOTREG;

    wxString path;
    if ( !FindServerPath(clsid, path) )
        return REGDB_E_CLASSNOTREG;

    DllGetClassObjectFunc getClassObject = nullptr;
    HRESULT hr = LoadServer(path, getClassObject);
    if ( FAILED(hr) )
        return hr;

    void* object = nullptr;
    hr = getClassObject(clsid, IID_IClassFactory, &object);
    if ( FAILED(hr) )
        return hr;
    if ( !object )
        return E_NOINTERFACE;

    IClassFactory* factory = static_cast<IClassFactory*>(object);
    hr = factory->CreateInstance(outer, iid, out);
    factory->Release();
    if ( FAILED(hr) )
        *out = nullptr;
    return hr;
}
