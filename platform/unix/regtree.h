// The registry as Linux sees it: a read-only tree of keys held in memory,
// which regfile.h reads from a file. Names keep their case and compare as
// Windows compares them (each UTF-16 code unit upper-cased), and value data
// are kept as Windows stores them, text as UTF-16LE with its NUL.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGTREE_H
#define ASIOPROBE_PLATFORM_UNIX_REGTREE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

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

// Upper-cases one UTF-16 code unit as Windows does, over the whole basic
// plane whatever the process's locale.
char16_t UpperCaseUnit(char16_t c);

// Gives the value of a hex digit in either case, -1 for any other character.
constexpr int GetHexDigit(char32_t c)
{
    return c >= '0' && c <= '9' ? int(c - '0')
         : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
         : -1;
}

// Whether Windows takes the two for the same name.
bool IsSameName(const wxString& a, const wxString& b);
bool IsSameName(std::u16string_view a, std::u16string_view b);

// Hand-written, not wxMBConvUTF16: names and data may hold lone surrogates,
// which Windows allows and a converter refuses; they are kept.
std::u16string ToUtf16(const wxString& text);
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

#endif
