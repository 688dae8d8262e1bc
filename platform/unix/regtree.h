// The registry as Linux sees it: a read-only tree held in memory, read from
// a file, and the registry of the process. Names keep their case and compare
// as Windows compares them (each UTF-16 code unit upper-cased); value data
// are kept as Windows stores them, text as UTF-16LE with its NUL.
//
// A tree read from a file keeps the file's text, decoded in place: names
// and data are views into it. Keys and values live in one arena and are
// found through one hash table; none is freed before the tree is.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGTREE_H
#define ASIOPROBE_PLATFORM_UNIX_REGTREE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <wx/string.h>

// The text of a registry file: filled at once, so not zeroed first.
template <typename T>
struct UninitializedAllocator : std::allocator<T>
{
    template <typename U> struct rebind { typedef UninitializedAllocator<U> other; };
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
};
typedef std::vector<char16_t, UninitializedAllocator<char16_t>> RegistryText;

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

// Whether Windows takes the two for the same name.
bool IsSameName(const wxString& a, const wxString& b);

// Hand-written, not wxMBConvUTF16: names and data may hold lone surrogates,
// which Windows allows and a converter refuses; they are kept.
wxString MakeString(const char16_t* text, size_t length);

// The value of a hex digit in either case, -1 for any other character.
int GetHexDigit(char32_t c);

// A run of bytes owned by the tree.
struct RegistryData
{
    const unsigned char* bytes = nullptr;
    size_t size = 0;

    const unsigned char* begin() const { return bytes; }
    const unsigned char* end() const { return bytes + size; }
};

// The data as the registry reads text: UTF-16LE code units up to the first
// NUL, whatever the value's type.
wxString ReadTextData(RegistryData data);

class RegistryNode;
struct RegistryStore;

class RegistryValue
{
public:
    wxString GetName() const { return MakeString(m_nameText, m_nameLength); }  // "" is the default value
    uint32_t GetType() const { return m_type; }
    RegistryData GetData() const { return { m_bytes, m_size }; }

private:
    friend class RegistryTree;
    friend struct RegistryStore;
    const char16_t* m_nameText = nullptr;
    const unsigned char* m_bytes = nullptr;
    RegistryValue* m_next = nullptr;   // the key's values, last set first
    uint32_t m_nameLength = 0;
    uint32_t m_size = 0;
    uint32_t m_type = REG_NONE;
    bool m_removed = false;
};

class RegistryNode
{
public:
    wxString GetName() const { return MakeString(m_nameText, m_nameLength); }

    // Subkeys by index come in the order Windows enumerates them.
    size_t GetSubkeyCount() const { return m_subkeyCount; }
    const RegistryNode* GetSubkey(size_t index) const;
    const RegistryNode* FindSubkey(const wxString& name) const;
    // The key at a backslash-separated path below this one, from `start`
    // on ("" is this one); null when there is none. An empty name on the
    // path names no key.
    const RegistryNode* FindPath(const wxString& path, size_t start = 0) const;
    const RegistryValue* FindValue(const wxString& name) const;

    // For building a tree by hand; names are copied.
    RegistryNode& AddSubkey(const wxString& name);
    // A value set again keeps the name it was first given, as on Windows.
    void SetValue(const wxString& name, uint32_t type, const std::vector<unsigned char>& data);

private:
    friend class RegistryTree;
    friend struct RegistryStore;
    // The store that holds the tree, found at its root.
    RegistryStore* GetStore() const;

    union
    {
        RegistryNode* m_parent = nullptr;
        RegistryStore* m_rootStore;   // of a root, which has no parent
    };
    RegistryNode* m_firstChild = nullptr;   // last added first
    RegistryNode* m_nextSibling = nullptr;
    RegistryValue* m_values = nullptr;
    const char16_t* m_nameText = nullptr;
    uint32_t m_nameLength = 0;
    uint32_t m_subkeyCount = 0;
    uint32_t m_valueCount = 0;
    bool m_removed = false;
    bool m_isRoot = false;
    // Subkeys are sorted on the first enumeration after a change (the
    // store keeps the order): most keys are only ever looked up.
    mutable bool m_orderStale = true;
};

class RegistryTree
{
public:
    // In the order of RegKey::StdKey.
    enum Root { ClassesRoot, CurrentUser, LocalMachine };

    RegistryTree();
    ~RegistryTree();
    // Keys stay where they are; a tree moved from is only assigned to or
    // destroyed.
    RegistryTree(RegistryTree&&) noexcept;
    RegistryTree& operator=(RegistryTree&&) noexcept;

    // HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes, made here
    // when missing.
    RegistryNode& GetRootNode(Root root);

    // The key at a backslash-separated path below the root ("" is the root
    // itself); null when there is none. An empty component names no key.
    const RegistryNode* FindKey(Root root, const wxString& path) const;

    bool IsEmpty() const;

    // For the file reader, whose text is UTF-16 (char16_t), which the tree
    // keeps and names point into, or ASCII (char), which names are made
    // from. Data are the tree's own memory (its text or its arena).
    template <typename Unit> RegistryNode* AddSubkey(RegistryNode& parent, const Unit* name, size_t length);
    template <typename Unit> RegistryNode* FindSubkey(RegistryNode& parent, const Unit* name, size_t length);
    template <typename Unit> static bool IsNamed(const RegistryNode& key, const Unit* name, size_t length);
    template <typename Unit> void RemoveSubkey(RegistryNode& parent, const Unit* name, size_t length);
    template <typename Unit>
    void SetValue(RegistryNode& key, const Unit* name, size_t length, uint32_t type, RegistryData data);
    template <typename Unit> void RemoveValue(RegistryNode& key, const Unit* name, size_t length);
    // Memory that lives as long as the tree.
    void* Allocate(size_t size);
    // The text the names and data point into; the tree owns it from now on.
    void KeepText(RegistryText text);

private:
    std::unique_ptr<RegistryStore> m_store;
};

// Both fail with one error line in the log naming the file (and the line
// when the text is at fault), and leave `out` empty. The file may be a pipe.
bool LoadRegistryFile(const wxString& path, RegistryTree& out);
bool ParseRegistryText(const void* data, size_t size, const wxString& nameForMessages,
                       RegistryTree& out);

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
