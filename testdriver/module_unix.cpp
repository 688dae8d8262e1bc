// The module layer on Linux: dladdr finds our own file.
#include "testdriver/module.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace testdriver
{

namespace
{

// No std::string: the exit handlers that the library's own objects
// registered have run before its ELF destructor.
char exitTrace[4096];
bool crashAtExit = false;
int* volatile nowhere = nullptr;

// A deliberate fault, not UBSan's report (see driver.cpp's Crash).
__attribute__((destructor, no_sanitize("null")))
void CrashWhenUnloaded()
{
    if ( !crashAtExit )
        return;
    WriteExitTrace(exitTrace);
    *nowhere = 0;
}

} // anonymous namespace

void CrashAtExit(const std::string& tracePath)
{
    std::snprintf(exitTrace, sizeof(exitTrace), "%s", tracePath.c_str());
    crashAtExit = true;
}

// Answers the module questions with the dynamic loader and plain POSIX calls on descriptor 1,
// keeping no state between calls.
std::string ModuleDirectory()
{
    Dl_info info;
    if ( !dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) || !info.dli_fname )
        return std::string();

    // dli_fname is the name dlopen was given, which may be relative.
    std::string path = info.dli_fname;
    // realpath makes the path absolute and follows symbolic links. It allocates its result, hence
    // the free; when it fails, the loader's name is used as it is.
    if ( char* full = realpath(info.dli_fname, nullptr) )
    {
        path = full;
        free(full);
    }
    const std::string::size_type slash = path.rfind('/');
    if ( slash == std::string::npos )
        return ".";
    // "/opt/a/x.so" gives "/opt/a"; for "/x.so" the slash is at 0 and must itself be kept.
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool GetEnvironment(const char* name, std::string& value)
{
    const char* text = getenv(name);
    if ( !text )
        return false;
    value = text;
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

int64_t StdoutSize()
{
    struct stat info;
    // A pipe or a terminal has no meaningful size and gives -1, like a closed descriptor.
    if ( fstat(1, &info) != 0 || !S_ISREG(info.st_mode) )
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool ConsoleWindow(void*&)
{
    return false;
}

void CloseStdout()
{
    close(1);
}

void WriteStdout(const std::string& bytes)
{
    ssize_t ignored = write(1, bytes.data(), bytes.size());
    (void)ignored;
}

} // namespace testdriver
