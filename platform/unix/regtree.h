// The registry as Linux sees it: a read-only tree of keys held in memory,
// read from a file by regfile.cpp, and the registry of the process. Names
// keep their case and compare as Windows compares them (each UTF-16 code
// unit upper-cased); value data are kept as Windows stores them, text as
// UTF-16LE with its NUL.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGTREE_H
#define ASIOPROBE_PLATFORM_UNIX_REGTREE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

#include "platform/unicode.h"

// Value types, numbered as Windows numbers them.
enum RegistryValueType
{
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11
};

// One UTF-16 code unit upper-cased as Windows does it, over the whole basic
// plane whatever the process's locale.
char16_t UpperCaseBeyondAscii(char16_t c);
inline char16_t UpperCaseUnit(char16_t c)
{
    if ( c < 0x80 )
        return c >= 'a' && c <= 'z' ? char16_t(c - 'a' + 'A') : c;
    return UpperCaseBeyondAscii(c);
}

// The value of a hex digit in either case, -1 for any other character.
constexpr int GetHexDigit(char32_t c)
{
    return c >= '0' && c <= '9' ? int(c - '0')
         : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
         : -1;
}

// Whether Windows takes the two for the same name.
bool IsSameName(const wxString& a, const wxString& b);
inline bool IsSameName(std::u16string_view a, std::u16string_view b)
{
    if ( a.size() != b.size() )
        return false;
    for ( size_t i = 0; i < a.size(); ++i )
    {
        if ( a[i] != b[i] && UpperCaseUnit(a[i]) != UpperCaseUnit(b[i]) )
            return false;
    }
    return true;
}

// Hand-written, not wxMBConvUTF16: names and data may hold lone surrogates,
// which Windows allows and a converter refuses; they are kept.
using platform::ToUtf16;
wxString MakeString(const char16_t* text, size_t length);

// The data as the registry reads text: UTF-16LE code units up to the first
// NUL, whatever the value's type; an odd last byte is dropped.
wxString ReadTextData(const std::vector<unsigned char>& data);

// Windows' order of names: upper-cased code units compared as numbers.
struct WindowsOrder
{
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

// Windows finds a name whatever its case.
struct NameHash
{
    size_t operator()(const std::u16string& name) const;
};
struct SameName
{
    bool operator()(const std::u16string& a, const std::u16string& b) const { return IsSameName(a, b); }
};

struct RegistryValue
{
    std::u16string name;   // as first set; "" is the default value
    uint32_t type = REG_NONE;
    std::vector<unsigned char> data;

    wxString GetName() const { return MakeString(name.data(), name.size()); }
    uint32_t GetType() const { return type; }
    const std::vector<unsigned char>& GetData() const { return data; }
};

// A key knows its subkeys by name; the name is the parent's.
class RegistryNode
{
public:
    // Each under the name it was first given.
    typedef std::unordered_map<std::u16string, RegistryNode, NameHash, SameName> Subkeys;

    const Subkeys& GetSubkeys() const { return m_subkeys; }
    // Their names in the order Windows enumerates them.
    std::vector<std::u16string> GetSubkeyNamesInOrder() const;
    size_t GetSubkeyCount() const { return m_subkeys.size(); }
    const RegistryNode* FindSubkey(const wxString& name) const;
    const RegistryNode* FindSubkey(const std::u16string& name) const;
    // The key at a backslash-separated path below this one ("" is this one);
    // null when there is none. An empty name on the path names no key.
    const RegistryNode* FindPath(const wxString& path) const;
    // Null when there is none.
    const RegistryValue* FindValue(const wxString& name) const;

    // Building: a subkey or value met again keeps the name it was first
    // given, as on Windows.
    RegistryNode& AddSubkey(const std::u16string& name);
    RegistryNode& AddSubkey(const wxString& name) { return AddSubkey(ToUtf16(name)); }
    RegistryNode* FindSubkey(const std::u16string& name);
    void RemoveSubkey(const std::u16string& name);
    void SetValue(const std::u16string& name, uint32_t type, std::vector<unsigned char> data);
    void SetValue(const wxString& name, uint32_t type, const std::vector<unsigned char>& data)
        { SetValue(ToUtf16(name), type, data); }
    void RemoveValue(const std::u16string& name);
    bool IsEmpty() const { return m_subkeys.empty() && m_values.empty(); }

private:
    Subkeys m_subkeys;
    // As Windows keeps them: a list in the order they were first set,
    // searched from the start.
    std::vector<RegistryValue> m_values;
};

class RegistryTree
{
public:
    // In the order of RegKey::StdKey.
    enum Root { ClassesRoot, CurrentUser, LocalMachine };

    // HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes, made here
    // when missing.
    RegistryNode& GetRootNode(Root root);

    // The key at a backslash-separated path below the root ("" is the root
    // itself); null when there is none. HKEY_CLASSES_ROOT itself is always
    // there, as on Windows.
    const RegistryNode* FindKey(Root root, const wxString& path) const;

    bool IsEmpty() const { return m_machine.IsEmpty() && m_user.IsEmpty(); }

private:
    RegistryNode m_machine;
    RegistryNode m_user;
};

// Both read the whole file (a pipe to its end) into `out`. A file that is
// none of the three formats, empty or too large is refused: false, with one
// error line in the log naming the file, and `out` empty; `reason` is that
// line. A line that breaks a rule costs only itself (a key line also the
// lines under it): one error line naming the file and the line, and the rest
// is read.
bool LoadRegistryFile(const wxString& path, RegistryTree& out, wxString& reason);
bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                       RegistryTree& out, wxString& reason);
inline bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                              RegistryTree& out)
{
    wxString reason;
    return ParseRegistryText(data, size, nameForMessages, out, reason);
}

// The registry of the process, read once, on first use: the file named by
// ASIOPROBE_REGISTRY; without it, system.reg of the user's Wine prefix
// ($WINEPREFIX, else ~/.wine) as HKEY_LOCAL_MACHINE; without either, an
// empty one. A file that cannot be read leaves it empty, with one error
// line in the log.
std::shared_ptr<const RegistryTree> GetSystemRegistry();

// The Wine prefix the registry was read from; empty when it came from
// elsewhere.
wxString GetRegistryWinePrefix();

// For tests: a registry of their own, from no prefix; or none, so that the
// next use reads the environment again.
void UseRegistry(RegistryTree tree);
void ForgetRegistry();

#endif
