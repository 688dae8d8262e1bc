// The executables that planted.cpp is tried with, beside it as version.dll.
// Built plain, it imports VERSION.dll statically, as asioprobe once did, so
// the planted DLL is loaded before main and leaves its mark: a test that
// finds no mark beside asioprobe sees by this one that the mark would be
// there. Built with asioprobe's delay-load hook and import library, it
// shows that the one in System32 answers the call. It calls user32 too,
// which under Wine loads imm32.dll and uxtheme.dll by name: imported
// statically, before main, with the executable's folder searched first;
// through the hook, with System32 alone.
#include <windows.h>

#include <cstdio>

int main()
{
    wchar_t kernel32[MAX_PATH];
    const UINT length = GetSystemDirectoryW(kernel32, MAX_PATH - 16);
    lstrcpyW(kernel32 + length, L"\\kernel32.dll");
    // Any function of user32 will do; its answer is not printed.
    static_cast<void>(GetSystemMetrics(SM_CXSCREEN));
    DWORD handle;
    std::printf("version information: %lu bytes\n",
                static_cast<unsigned long>(GetFileVersionInfoSizeW(kernel32, &handle)));
    return 0;
}
