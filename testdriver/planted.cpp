// A DLL planted beside an executable, for the tests of what an executable
// loads from its own folder: the tests copy it there as version.dll. Loaded,
// it appends the path of the process's executable, in UTF-8, to
// "planted.loaded" beside itself; what it exports (the functions the
// executables import from VERSION.dll, planted.def) fails.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if ( reason != DLL_PROCESS_ATTACH )
        return TRUE;
    wchar_t path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    while ( length > 0 && path[length - 1] != L'\\' )
        --length;
    if ( length == 0 )
        return TRUE;
    lstrcpyW(path + length, L"planted.loaded");
    wchar_t executable[MAX_PATH];
    const DWORD executableLength = GetModuleFileNameW(nullptr, executable, MAX_PATH);
    char line[4 * MAX_PATH + 2];
    int size = WideCharToMultiByte(CP_UTF8, 0, executable, executableLength, line,
                                   sizeof line - 2, nullptr, nullptr);
    line[size++] = '\n';
    const HANDLE mark = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if ( mark == INVALID_HANDLE_VALUE )
        return TRUE;
    DWORD written;
    WriteFile(mark, line, size, &written, nullptr);
    CloseHandle(mark);
    return TRUE;
}

extern "C" DWORD WINAPI PlantedVersionSize(LPCWSTR, LPDWORD handle)
{
    if ( handle )
        *handle = 0;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}

extern "C" BOOL WINAPI PlantedVersionInfo(LPCWSTR, DWORD, DWORD, LPVOID)
{
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}

extern "C" BOOL WINAPI PlantedQueryValue(LPCVOID, LPCWSTR, LPVOID*, PUINT)
{
    return FALSE;
}
