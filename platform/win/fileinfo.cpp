#include "platform/fileinfo.h"

#include <cwchar>
#include <vector>

#include <wx/msw/wrapwin.h>
#include <winver.h>

#include "platform/win/redirection.h"

namespace
{

// Laid over the resource's raw translation table, so the order and 16-bit size of the fields must
// stay.
struct Translation
{
    WORD language;
    WORD codePage;
};

void ReadVersionResource(const wxString& path, int bits, platform::FileInfo& info)
{
    // VERSION.dll is delay-loaded at its first call; it is loaded here,
    // from System32 as the delay-load hook loads it, before the redirection
    // goes off and System32 would give the 64-bit one. It stays loaded, as
    // a delay-loaded DLL does.
    static const HMODULE versionLibrary =
        LoadLibraryExW(L"version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    static_cast<void>(versionLibrary);
    std::vector<BYTE> block;
    {
        platform::RedirectionOff redirection(bits);
        DWORD unused = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.wc_str(), &unused);
        if ( size == 0 )
            return;
        block.resize(size);
        if ( !GetFileVersionInfoW(path.wc_str(), 0, size, block.data()) )
            return;
    }

    // The resource's own languages first. Where it has no table, or its
    // table names none that holds a text: US English in Unicode, then in
    // Windows' Latin code page, as resource compilers mostly write them.
    std::vector<Translation> translations;
    void* table = nullptr;
    UINT bytes = 0;
    if ( VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &table, &bytes) && table )
    {
        const Translation* first = static_cast<const Translation*>(table);
        translations.assign(first, first + bytes / sizeof(Translation));
    }
    translations.push_back({ 0x0409, 1200 });
    translations.push_back({ 0x0409, 1252 });

    for ( const platform::VersionText& text : platform::kVersionTexts )
    {
        for ( const Translation& translation : translations )
        {
            const wxString key = wxString::Format("\\StringFileInfo\\%04x%04x\\%s",
                                                  unsigned(translation.language),
                                                  unsigned(translation.codePage), text.name);
            void* value = nullptr;
            UINT length = 0;
            if ( VerQueryValueW(block.data(), key.wc_str(), &value, &length) && value && length > 0 )
            {
                // The length counts the NUL, where there is one.
                const wchar_t* units = static_cast<const wchar_t*>(value);
                info.*text.field = wxString(units, wcsnlen(units, length));
                break;
            }
        }
    }
}

} // anonymous namespace

namespace platform
{

bool ReadFileInfo(const wxString& path, int bits, FileInfo& info)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    bool found;
    {
        RedirectionOff redirection(bits);
        found = GetFileAttributesExW(path.wc_str(), GetFileExInfoStandard, &data) != 0;
    }
    SYSTEMTIME utc;
    if ( !found || !FileTimeToSystemTime(&data.ftLastWriteTime, &utc) )
        return false;
    info = FileInfo();
    info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.modified = wxString::Format("%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned(utc.wYear),
                                     unsigned(utc.wMonth), unsigned(utc.wDay), unsigned(utc.wHour),
                                     unsigned(utc.wMinute), unsigned(utc.wSecond));
    ReadVersionResource(path, bits, info);
    return true;
}

} // namespace platform
