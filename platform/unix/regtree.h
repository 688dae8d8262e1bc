// The registry as Linux sees it: a read-only tree of keys held in memory,
// which regfile.h reads from a file. Names keep their case and compare as
// Windows compares them (regname.h), and value data are kept as Windows
// stores them, text as UTF-16LE with its NUL.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGTREE_H
#define ASIOPROBE_PLATFORM_UNIX_REGTREE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/unicode.h"
#include "platform/unix/regname.h"
#include "platform/unix/subkeytable.h"

// The value types are numbered as Windows numbers them.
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

// Gives the value of a hex digit in either case, -1 for any other character.
constexpr int GetHexDigit(char32_t c)
{
    return c >= '0' && c <= '9' ? int(c - '0')
         : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
         : -1;
}

// Hand-written, not wxMBConvUTF16: names and data may hold lone surrogates,
// which Windows allows and a converter refuses; they are kept.
using platform::ToUtf16;
wxString MakeString(const char16_t* text, size_t length);

// Reads the data as the registry reads text: UTF-16LE code units up to the
// first NUL, whatever the value's type. An odd last byte is dropped.
wxString ReadTextData(const std::vector<unsigned char>& data);

struct RegistryValue
{
    // The name keeps the case it was first set with; "" names the default
    // value.
    std::u16string name;
    uint32_t type = REG_NONE;
    std::vector<unsigned char> data;

    wxString GetName() const { return MakeString(name.data(), name.size()); }
    uint32_t GetType() const { return type; }
    const std::vector<unsigned char>& GetData() const { return data; }
};

// A key knows its subkeys by name, so a key's own name is kept by its
// parent.
class RegistryNode
{
public:
    // Gives the subkeys' names in the order Windows enumerates them.
    std::vector<std::u16string> GetSubkeyNamesInOrder() const;
    size_t GetSubkeyCount() const { return m_subkeys.GetCount(); }
    const RegistryNode* FindSubkey(const wxString& name) const;
    const RegistryNode* FindSubkey(const std::u16string& name) const;
    // Finds the key at a backslash-separated path below this one ("" is this
    // one), or gives null. An empty name on the path names no key.
    const RegistryNode* FindPath(const wxString& path) const;
    // Finds the value of that name, or gives null.
    const RegistryValue* FindValue(const wxString& name) const;

    // A subkey or value that is added again keeps the name it was first
    // given, as on Windows.
    RegistryNode& AddSubkey(const std::u16string& name);
    RegistryNode& AddSubkey(const wxString& name) { return AddSubkey(ToUtf16(name)); }
    RegistryNode* FindSubkey(const std::u16string& name);
    void RemoveSubkey(const std::u16string& name);
    void SetValue(const std::u16string& name, uint32_t type, std::vector<unsigned char> data);
    void SetValue(const wxString& name, uint32_t type, const std::vector<unsigned char>& data)
        { SetValue(ToUtf16(name), type, data); }
    void RemoveValue(const std::u16string& name);
    bool IsEmpty() const { return m_subkeys.IsEmpty() && m_values.empty(); }

private:
    // Each subkey is kept under the name it was first given.
    SubkeyTable<RegistryNode> m_subkeys;
    // The values are kept as Windows keeps them, in a list in the order they
    // were first set that is searched from the start.
    std::vector<RegistryValue> m_values;
};

class RegistryTree
{
public:
    // The roots are in the order of RegKey::StdKey.
    enum Root { ClassesRoot, CurrentUser, LocalMachine };

    // Gives a root's key. HKEY_CLASSES_ROOT is the key
    // HKEY_LOCAL_MACHINE\SOFTWARE\Classes, which is made when it is missing.
    RegistryNode& GetRootNode(Root root);

    // Finds the key at a backslash-separated path below the root ("" is the
    // root itself), or gives null. HKEY_CLASSES_ROOT itself is always there,
    // as on Windows.
    const RegistryNode* FindKey(Root root, const wxString& path) const;

    bool IsEmpty() const { return m_machine.IsEmpty() && m_user.IsEmpty(); }

private:
    RegistryNode m_machine;
    RegistryNode m_user;
};

#endif
