// The registry as Linux sees it: a read-only tree held in memory, read from
// a file, and the registry of the process. Names keep their case and compare
// as Windows compares them (each UTF-16 code unit upper-cased); value data
// are given as Windows stores them, text as UTF-16LE with its NUL.
//
// A tree read from a file keeps the file's text, and reads it again where a
// scan looks (a few values of a few keys of the many a file holds): the
// subkeys of a key are made from the key lines below it when one of them is
// first asked for, and its values are read from its value lines when they
// are asked for. Keys live in one arena and are found through one hash
// table.
#ifndef ASIOPROBE_PLATFORM_UNIX_REGTREE_H
#define ASIOPROBE_PLATFORM_UNIX_REGTREE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <wx/string.h>

// Large blocks (the text, the arena, the table) in huge pages, where the
// kernel has them: in common ones a large registry costs a page fault every
// 4 KB, which on a virtual machine is a good part of its time.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* p) noexcept;

template <typename T>
struct LargeAllocator : std::allocator<T>
{
    template <typename U> struct rebind { typedef LargeAllocator<U> other; };
    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { FreeLarge(p); }
};

// Text filled at once, so not zeroed first.
template <typename T>
struct UninitializedAllocator : LargeAllocator<T>
{
    template <typename U> struct rebind { typedef UninitializedAllocator<U> other; };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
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
bool IsSameName(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength);

// Hand-written, not wxMBConvUTF16: names and data may hold lone surrogates,
// which Windows allows and a converter refuses; they are kept.
// Into `out`, whose buffer serves again.
void MakeString(const char16_t* text, size_t length, wxString& out);
inline wxString MakeString(const char16_t* text, size_t length)
{
    wxString out;
    MakeString(text, length, out);
    return out;
}

// The value of a hex digit in either case, -1 for any other character.
constexpr int GetHexDigit(char32_t c)
{
    if ( c >= '0' && c <= '9' )
        return int(c - '0');
    if ( c >= 'a' && c <= 'f' )
        return int(c - 'a' + 10);
    if ( c >= 'A' && c <= 'F' )
        return int(c - 'A' + 10);
    return -1;
}

// A run of bytes, such as a value's data.
struct RegistryData
{
    const unsigned char* bytes = nullptr;
    size_t size = 0;

    const unsigned char* begin() const { return bytes; }
    const unsigned char* end() const { return bytes + size; }
};

// The data as the registry reads text: UTF-16LE code units up to the first
// NUL, whatever the value's type.
void ReadTextData(RegistryData data, wxString& out);
inline wxString ReadTextData(RegistryData data)
{
    wxString out;
    ReadTextData(data, out);
    return out;
}

struct RegistryStore;

// A key line of the file as the tree keeps it until the key it names is
// made: where its path goes on, in units of the text, and where it ends;
// where its value lines start (plus one; 0 for none); the names of the
// path that come before that, the tree's own (for HKEY_CLASSES_ROOT); and
// whether the line removes the key.
struct RegistryKeyLine
{
    uint32_t next = 0;
    uint32_t end = 0;
    uint32_t lines = 0;
    uint8_t implicit = 0;
    bool remove = false;
};

// Where a key's value lines start in the text, each time the file names the
// key, in the order of the file.
struct RegistryLines
{
    const void* start;
    RegistryLines* next;
};

// A value as a lookup finds it.
struct RegistryValue
{
    std::u16string name;   // as first set; "" is the default value
    uint32_t type = REG_NONE;
    std::vector<unsigned char> data;

    wxString GetName() const { return MakeString(name.data(), name.size()); }
    uint32_t GetType() const { return type; }
    RegistryData GetData() const { return { data.data(), data.size() }; }
};

class RegistryNode
{
public:
    wxString GetName() const { return MakeString(m_name, m_nameLength); }
    void GetName(wxString& out) const { MakeString(m_name, m_nameLength, out); }
    // Whether the name is spelt so, case and all.
    bool IsNamed(const wxString& name) const;

    // Subkeys by index come in the order Windows enumerates them.
    size_t GetSubkeyCount() const;
    const RegistryNode* GetSubkey(size_t index) const;
    const RegistryNode* FindSubkey(const wxString& name) const;
    // The key at a backslash-separated path below this one, from `start`
    // on ("" is this one); null when there is none. An empty name on the
    // path names no key.
    const RegistryNode* FindPath(const wxString& path, size_t start = 0) const;
    bool FindValue(const wxString& name, RegistryValue& value) const;

    // For building a tree by hand; names and data are copied.
    RegistryNode& AddSubkey(const wxString& name);
    // A value set again keeps the name it was first given, as on Windows.
    void SetValue(const wxString& name, uint32_t type, const std::vector<unsigned char>& data);

private:
    friend struct RegistryStore;
    friend class RegistryTree;

    RegistryStore* m_store = nullptr;   // null for a key of no tree
    RegistryNode* m_parent = nullptr;
    RegistryNode* m_firstChild = nullptr;   // the last in Windows' order
    RegistryNode* m_nextSibling = nullptr;
    RegistryLines* m_lines = nullptr;
    // The key lines below this key, as long as its subkeys are not made.
    mutable RegistryKeyLine* m_pending = nullptr;
    // Windows' order, made on the first enumeration after a change: most
    // keys are only ever looked up.
    mutable const RegistryNode** m_order = nullptr;
    const char16_t* m_name = nullptr;
    uint32_t m_nameLength = 0;
    uint32_t m_subkeyCount = 0;
    // How many key lines are pending, and in which of the store's arrays.
    mutable uint32_t m_pendingCount = 0;
    mutable uint32_t m_pendingArray = 0;
    bool m_removed = false;
    // Whether its subkeys are in the store's table too.
    mutable bool m_indexed = false;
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

    // For the file reader: the key lines in the order of the file, then the
    // text they are in, which the tree owns from now on (the lines count
    // from `start`), its format (a number of the file reader's), and whether
    // it is UTF-16 or bytes of ASCII.
    void AddKeyLine(Root root, const RegistryKeyLine& line);
    void KeepText(RegistryText text, const void* start, const void* end, int format, bool utf16);

private:
    std::unique_ptr<RegistryStore> m_store;
};

// The name of a key path that starts at `next` (in units of `text`), up to
// a separator or `end`, and `next` moved past the separator: in the text
// itself where it is written as it is, else in `buffer`.
const char16_t* ReadKeyName(const void* text, bool utf16, int format, uint32_t& next, uint32_t end,
                            char16_t* buffer, size_t& length);

// What a key's value lines say of the value `name`, once the last of them
// has been read: false when it is not there.
bool ReadValueLines(const RegistryLines* lines, const void* end, int format, bool utf16,
                    const char16_t* name, size_t length, RegistryValue& found);

// Both fail with one error line in the log naming the file (and the line
// when the text is at fault), and leave `out` empty; `reason` is that line.
// The file may be a pipe.
bool LoadRegistryFile(const wxString& path, RegistryTree& out, wxString& reason);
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
