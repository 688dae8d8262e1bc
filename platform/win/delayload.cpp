// The executables' imports that are not among Windows' known DLLs are
// delay-loaded (the top CMakeLists.txt links their delay-import libraries),
// and loaded here from System32 only. Imported statically, or loaded by the
// runtime's helper, which searches the executable's own folder first, a DLL
// of that name lying beside the executable would run in this process. Only
// these loads are held to System32: a driver that COM loads still finds its
// own DLLs in its folder.
//
// This file is linked into each executable itself, not into the library of
// the product's sources: in an archive nothing would pull it in before the
// runtime's own empty hook.
#include <windows.h>
#include <delayimp.h>

namespace
{

FARPROC WINAPI LoadFromSystem32(unsigned note, PDelayLoadInfo info)
{
    if ( note != dliNotePreLoadLibrary )
        return nullptr;
    // DLL names in an import table are ASCII.
    wchar_t name[MAX_PATH];
    size_t length = 0;
    for ( ; info->szDll[length] && length + 1 < MAX_PATH; ++length )
        name[length] = static_cast<unsigned char>(info->szDll[length]);
    name[length] = L'\0';
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if ( !module )
    {
        // A null answer would let the helper search the usual way, the
        // executable's folder first. What the helper raises for a DLL that
        // cannot be loaded is raised here instead.
        info->dwLastError = GetLastError();
        ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
        RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
    }
    return reinterpret_cast<FARPROC>(module);
}

} // anonymous namespace

// Declared extern "C" by <delayimp.h>.
PfnDliHook __pfnDliNotifyHook2 = LoadFromSystem32;
