/*
 * Reads a file's size, modification time and version texts through Win32. ReadFileInfo fills in
 * the first two and alone decides success; ReadVersionResource then adds what texts it finds, so a
 * file without a version resource still succeeds with those fields as FileInfo() leaves them.
 */
#include "platform/fileinfo.h"

#include <cwchar>
#include <vector>

#include <wx/msw/wrapwin.h>
#include <winver.h>

namespace
{

// Laid over the resource's raw translation table, so the order and 16-bit size of the fields must
// stay.
struct Translation
{
    WORD language;
    WORD codePage;
};

void ReadVersionResource(const wxString& path, platform::FileInfo& info)
{
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.wc_str(), &unused);
    if ( size == 0 )
        return;
    // VerQueryValueW returns pointers into this block, so it must live until the texts are copied.
    std::vector<BYTE> block(size);
    if ( !GetFileVersionInfoW(path.wc_str(), 0, size, block.data()) )
        return;

    // The resource's own languages first. Where it has no table, or its
    // table names none that holds a text: US English in Unicode, then in
    // Windows' Latin code page, as resource compilers mostly write them.
    std::vector<Translation> translations;
    void* table = nullptr;
    UINT bytes = 0;
    if ( VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &table, &bytes) && table )
    {
        const Translation* first = static_cast<const Translation*>(table);
        // The length is in bytes: 8 bytes make two entries.
        translations.assign(first, first + bytes / sizeof(Translation));
    }
    translations.push_back({ 0x0409, 1200 });
    translations.push_back({ 0x0409, 1252 });

    for ( const platform::VersionText& text : platform::kVersionTexts )
    {
        for ( const Translation& translation : translations )
        {
            // Language 0x0409 with code page 1200 (0x04b0) gives the table name 040904b0.
            const wxString key = wxString::Format("\\StringFileInfo\\%04x%04x\\%s",
                                                  unsigned(translation.language),
                                                  unsigned(translation.codePage), text.name);
            void* value = nullptr;
            UINT length = 0;
            if ( VerQueryValueW(block.data(), key.wc_str(), &value, &length) && value && length > 0 )
            {
                // The length counts the NUL, where there is one.
                const wchar_t* units = static_cast<const wchar_t*>(value);
                // The field is a pointer to member taken from kVersionTexts. The first translation
                // that holds the text wins, chosen for each text separately.
                info.*text.field = wxString(units, wcsnlen(units, length));
                break;
            }
        }
    }
}

} // anonymous namespace

namespace platform
{

bool ReadFileInfo(const wxString& path, FileInfo& info)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    SYSTEMTIME utc;
    if ( !GetFileAttributesExW(path.wc_str(), GetFileExInfoStandard, &data)
         || !FileTimeToSystemTime(&data.ftLastWriteTime, &utc) )
        return false;
    // Cleared only after both calls succeed, so a failure leaves the caller's info as it was.
    info = FileInfo();
    // Widened before the shift, which a 32-bit value could not take: high 1 and low 0 make
    // 4294967296 bytes.
    info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.modified = wxString::Format("%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned(utc.wYear),
                                     unsigned(utc.wMonth), unsigned(utc.wDay), unsigned(utc.wHour),
                                     unsigned(utc.wMinute), unsigned(utc.wSecond));
    ReadVersionResource(path, info);
    return true;
}

} // namespace platform
