// The module layer on Windows: wide-character calls, converted to UTF-8 at
// the edge.
#include "testdriver/module.h"

#include <windows.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <cstdlib>
#include <vector>

namespace testdriver
{

namespace
{

// Gives the portable code a UTF-8 view of Windows: names are widened on the way in, and results
// are narrowed on the way out by the two converters here. Each converter calls the system twice,
// first for the size and then for the text, and returns an empty string when the size is not
// positive. Standard output is closed through the C runtime's descriptor, but measured and written
// through the system handle.
std::string ToUtf8(const wchar_t* text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if ( size <= 0 )
        return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
    return result;
}

std::wstring FromUtf8(const std::string& text)
{
    // The length is passed explicitly, so no NUL is counted in the result. Empty text makes the
    // call return 0 and comes back as an empty string.
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if ( size <= 0 )
        return std::wstring();
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &result[0], size);
    return result;
}

// No std::string: the library's own objects are destroyed before its DLL
// detach.
char exitTrace[4096];
bool crashAtExit = false;
int* volatile nowhere = nullptr;

} // anonymous namespace

void CrashAtExit(const std::string& tracePath)
{
    std::snprintf(exitTrace, sizeof(exitTrace), "%s", tracePath.c_str());
    crashAtExit = true;
    // Pinned, the library stays loaded to the end of the process whatever
    // COM frees, as a driver built for Wine keeps its Linux side; its
    // detach then runs when the process ends, if the host lets it.
    HMODULE module;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&CrashAtExit), &module);
}

} // namespace testdriver

// Detaching at process exit (or at FreeLibrary): the fault that CrashAtExit
// armed, not UBSan's report (see driver.cpp's Crash).
extern "C" __attribute__((no_sanitize("null")))
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    using namespace testdriver;
    if ( reason == DLL_PROCESS_DETACH && crashAtExit )
    {
        WriteExitTrace(exitTrace);
        *nowhere = 0;
    }
    return TRUE;
}

namespace testdriver
{

std::string ModuleDirectory()
{
    HMODULE module = nullptr;
    // The address of this function identifies the module that contains it, whichever program
    // loaded it. The handle takes no reference, so it must not be freed.
    if ( !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                             | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&ModuleDirectory), &module) )
        return std::string();

    std::vector<wchar_t> buffer(MAX_PATH);
    for ( ;; )
    {
        const DWORD length = GetModuleFileNameW(module, buffer.data(),
                                                static_cast<DWORD>(buffer.size()));
        if ( length == 0 )
            return std::string();
        // A path that does not fit makes the call return the full buffer size, so only a smaller
        // length is a whole path. The buffer then doubles, 260 to 520 and on, until it fits.
        if ( length < buffer.size() )
        {
            std::wstring path(buffer.data(), length);
            const std::wstring::size_type slash = path.find_last_of(L"\\/");
            if ( slash == std::wstring::npos )
                return ".";
            return ToUtf8(path.data(), static_cast<int>(slash));
        }
        // Cut short: the path is longer than the buffer.
        buffer.resize(buffer.size() * 2);
    }
}

bool GetEnvironment(const char* name, std::string& value)
{
    const std::wstring wideName = FromUtf8(name);
    const wchar_t* text = _wgetenv(wideName.c_str());
    if ( !text )
        return false;
    value = ToUtf8(text, static_cast<int>(std::wcslen(text)));
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    return _wfopen(FromUtf8(path).c_str(), FromUtf8(mode).c_str());
}

int64_t StdoutSize()
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    // GetStdHandle gives null when the process has no standard output and INVALID_HANDLE_VALUE on
    // failure; pipes and consoles fail the file type test.
    if ( output == nullptr || output == INVALID_HANDLE_VALUE
         || GetFileType(output) != FILE_TYPE_DISK )
        return -1;
    LARGE_INTEGER size;
    if ( !GetFileSizeEx(output, &size) )
        return -1;
    return static_cast<int64_t>(size.QuadPart);
}

bool ConsoleWindow(void*& handle)
{
    handle = reinterpret_cast<void*>(GetConsoleWindow());
    // True even when the process has no console; the handle is null then.
    return true;
}

void CloseStdout()
{
    _close(1);
}

void WriteStdout(const std::string& bytes)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

} // namespace testdriver
