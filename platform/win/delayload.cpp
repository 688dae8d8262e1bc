// The executables' imports that are not among Windows' known DLLs are
// delay-loaded (the top CMakeLists.txt links their delay-import libraries),
// and loaded here from System32 only. Imported statically, or loaded by the
// runtime's helper, which searches the executable's own folder first, a DLL
// of that name lying beside the executable would run in this process. Only
// these loads are held to System32: a driver that COM loads still finds its
// own DLLs in its folder.
//
// Under Wine, what the system DLLs load by name is held to System32 too:
// Wine's user32 loads imm32.dll and uxtheme.dll by name, which the default
// search order looks for beside the executable first, and neither is a
// known DLL there. The process's default directories become System32 alone
// before the first of these DLLs loads. COM loads a driver by its full path
// with the altered search order, and Wine's loader then looks for the
// driver's own imports in the driver's folder and in System32, so a driver
// still finds the DLLs beside it; the folders of PATH and the current one
// are no longer searched. On Windows itself the search order is left as it
// is: imm32.dll is a known DLL there, and Microsoft does not say how the
// altered search order that COM asks for combines with default directories.
//
// This file is linked into each executable itself, not into the library of
// the product's sources: in an archive nothing would pull it in before the
// runtime's own empty hook.
#include <windows.h>
#include <delayimp.h>

namespace
{

// Looked up rather than imported: the function is Windows 8's (an update
// on Windows 7), and wine_get_version is how Wine tells a program that it
// runs there.
bool HoldDefaultSearchToSystem32()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if ( !ntdll || !GetProcAddress(ntdll, "wine_get_version") )
        return false;
    typedef BOOL (WINAPI *SetDefaultDllDirectoriesFunction)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                               "SetDefaultDllDirectories")));
    return setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

FARPROC WINAPI LoadFromSystem32(unsigned note, PDelayLoadInfo info)
{
    if ( note != dliNotePreLoadLibrary )
        return nullptr;
    // Once, before the first delay-loaded DLL, which is what loads the
    // others by name.
    static const bool held = HoldDefaultSearchToSystem32();
    static_cast<void>(held);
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
