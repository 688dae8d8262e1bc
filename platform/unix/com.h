// COM as the driver layer sees it, for systems without Windows: the types,
// result codes and calls that Windows' <objbase.h> would give, with the same
// names and results. In-process servers are shared libraries that export
// DllGetClassObject; see com.cpp for how a class is found and loaded.
#ifndef ASIOPROBE_PLATFORM_UNIX_COM_H
#define ASIOPROBE_PLATFORM_UNIX_COM_H

#include <cstdint>

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef void* LPVOID;
typedef const wchar_t* LPCOLESTR;

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID CLSID;
typedef GUID IID;
typedef CLSID* LPCLSID;
#define REFCLSID const CLSID&
#define REFIID const IID&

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

#define S_OK                  ((HRESULT)0)
#define S_FALSE               ((HRESULT)1)
#define E_NOINTERFACE         ((HRESULT)0x80004002)
#define E_POINTER             ((HRESULT)0x80004003)
#define E_FAIL                ((HRESULT)0x80004005)
#define E_OUTOFMEMORY         ((HRESULT)0x8007000E)
#define E_INVALIDARG          ((HRESULT)0x80070057)
#define CO_E_NOTINITIALIZED   ((HRESULT)0x800401F0)
#define CO_E_CLASSSTRING      ((HRESULT)0x800401F3)
#define CO_E_ERRORINDLL       ((HRESULT)0x800401F9)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_CLASSNOTREG   ((HRESULT)0x80040154)
// HRESULT_FROM_WIN32 of ERROR_MOD_NOT_FOUND and ERROR_BAD_EXE_FORMAT: what
// Windows answers for a server DLL that is missing or cannot be loaded.
#define HRESULT_MOD_NOT_FOUND ((HRESULT)0x8007007E)
#define HRESULT_BAD_EXE_FORMAT ((HRESULT)0x800700C1)

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define CLSCTX_INPROC_SERVER 0x1

struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : public IUnknown
{
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;
};

// As uuid.lib has them on Windows; inline, so that a server library built
// without our sources has them too.
inline constexpr IID IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IClassFactory = { 0x00000001, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

// The entry point that every in-process server library exports.
typedef HRESULT (*DllGetClassObjectFunc)(REFCLSID clsid, REFIID iid, void** out);

HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context,
                         REFIID iid, LPVOID* out);

#endif
