// The registry as Linux sees it: a read-only tree held in memory. Names
// keep their case and compare as Windows compares them; value data are kept
// as Windows stores them, text as UTF-16LE with its NUL.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGTREE_H
#define ASIOPROBE_PLATFORM_UNIX_REGTREE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

#include "platform/unix/regname.h"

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

// Names are kept in UTF-16, as Windows keeps them, and made into text only
// when asked for.
class RegistryValue
{
public:
    wxString GetName() const;   // "" is the key's default value
    uint32_t GetType() const { return m_type; }
    const std::vector<unsigned char>& GetData() const { return m_data; }

private:
    friend class RegistryNode;
    std::u16string m_name;
    uint32_t m_type = REG_NONE;
    std::vector<unsigned char> m_data;
};

class RegistryNode
{
public:
    explicit RegistryNode(const wxString& name = wxString());
    ~RegistryNode();
    RegistryNode(RegistryNode&&) = default;
    RegistryNode& operator=(RegistryNode&&) = default;

    wxString GetName() const;

    // Subkeys by index come in the order Windows enumerates them.
    size_t GetSubkeyCount() const { return m_subkeys.size(); }
    const RegistryNode* GetSubkey(size_t index) const;
    const RegistryNode* FindSubkey(const wxString& name) const;
    RegistryNode* FindSubkey(const wxString& name);
    // The key at a backslash-separated path below this one ("" is this one);
    // null when there is none. An empty name on the path names no key.
    const RegistryNode* FindPath(const wxString& path) const;
    // The subkey of that name, made when there is none.
    RegistryNode& AddSubkey(const wxString& name);
    void RemoveSubkey(const wxString& name);

    size_t GetValueCount() const { return m_values.size(); }
    const RegistryValue* FindValue(const wxString& name) const;
    // A value set again keeps the name it was first given, as on Windows.
    void SetValue(const wxString& name, uint32_t type, std::vector<unsigned char> data);
    void RemoveValue(const wxString& name);

private:
    typedef std::unordered_map<std::u16string, std::unique_ptr<RegistryNode>> SubkeyMap;

    // For the file reader and the tree, which have names in UTF-16 and
    // their keys (MakeNameKey) worked out already.
    friend class RegistryFileParser;
    friend class RegistryTree;
    const RegistryNode* FindSubkeyAt(const std::u16string& key) const;
    const SubkeyMap::value_type& AddSubkeyAt(std::u16string key, std::u16string name);
    void SetValueAt(std::u16string key, const std::u16string& name, uint32_t type,
                    std::vector<unsigned char> data);

    std::u16string m_name;
    SubkeyMap m_subkeys;
    std::map<std::u16string, RegistryValue> m_values;

    // Subkeys sorted for enumeration, on the first one after a change: most
    // keys are only ever looked up.
    mutable std::vector<const SubkeyMap::value_type*> m_order;
    mutable bool m_orderStale = false;
};

class RegistryTree
{
public:
    // In the order of RegKey::StdKey.
    enum Root { ClassesRoot, CurrentUser, LocalMachine };

    RegistryTree();
    RegistryTree(RegistryTree&&) = default;
    RegistryTree& operator=(RegistryTree&&) = default;

    // HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes, made here
    // when missing.
    RegistryNode& GetRootNode(Root root);

    // The key at a backslash-separated path below the root ("" is the root
    // itself); null when there is none. An empty component names no key.
    const RegistryNode* FindKey(Root root, const wxString& path) const;

    bool IsEmpty() const;

private:
    RegistryNode m_machine;
    RegistryNode m_user;
};

#endif
