// The registry tree: keys and values in one arena, found through one hash
// table keyed by the parent and the upper-cased name.
#include "platform/unix/regtree.h"

#include <locale.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <new>
#include <type_traits>
#include <unordered_map>

char16_t UpperCaseBeyondAscii(char16_t c)
{
    if ( c >= 0xD800 && c <= 0xDFFF )
        return c;
    // The process's own locale may be "C", which upper-cases ASCII only;
    // Windows upper-cases the whole of the basic plane.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if ( !unicode )
        return c;
    const wint_t upper = towupper_l(c, unicode);
    return upper < 0x10000 ? char16_t(upper) : c;
}

namespace
{

struct RegistryName
{
    const char16_t* text;
    uint32_t length;
};

template <typename Unit>
bool IsSameName(RegistryName a, const Unit* b, size_t length)
{
    if ( a.length != length )
        return false;
    for ( size_t i = 0; i < length; ++i )
    {
        const char16_t c = static_cast<std::make_unsigned_t<Unit>>(b[i]);
        if ( a.text[i] != c && UpperCaseUnit(a.text[i]) != UpperCaseUnit(c) )
            return false;
    }
    return true;
}

// Windows' order: upper-cased code units compared as numbers.
bool IsBefore(RegistryName a, RegistryName b)
{
    const size_t common = std::min(a.length, b.length);
    for ( size_t i = 0; i < common; ++i )
    {
        // Names sorted side by side mostly share a prefix spelt alike.
        if ( a.text[i] == b.text[i] )
            continue;
        const char16_t x = UpperCaseUnit(a.text[i]), y = UpperCaseUnit(b.text[i]);
        if ( x != y )
            return x < y;
    }
    return a.length < b.length;
}

// wxString holds UTF-32 here; registry names are UTF-16.
void ToUtf16(const wxString& text, size_t start, size_t end, std::u16string& out)
{
    // Room for a surrogate pair each, written through a plain pointer.
    out.resize(2 * (end - start));
    char16_t* next = &out[0];
    const wchar_t* units = text.wc_str();
    for ( size_t i = start; i < end; ++i )
    {
        const uint32_t c = static_cast<uint32_t>(units[i]);
        if ( c < 0x10000 )
        {
            *next++ = char16_t(c);
        }
        else
        {
            *next++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
            *next++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    out.resize(next - out.data());
}

// A key of no tree.
const RegistryNode& GetEmptyNode()
{
    static const RegistryNode empty{};
    return empty;
}

} // anonymous namespace

bool IsSameName(const wxString& a, const wxString& b)
{
    if ( a.length() != b.length() )
        return false;
    const wchar_t* x = a.wc_str();
    const wchar_t* y = b.wc_str();
    for ( size_t i = 0; i < a.length(); ++i )
    {
        // Beyond the basic plane a character is a surrogate pair, which
        // upper-casing leaves as it is.
        if ( x[i] != y[i] && (x[i] > 0xFFFF || y[i] > 0xFFFF
                              || UpperCaseUnit(char16_t(x[i])) != UpperCaseUnit(char16_t(y[i]))) )
            return false;
    }
    return true;
}

wxString MakeString(const char16_t* text, size_t length)
{
    // Names and most data fit the buffer on the stack: the string is then
    // the only allocation.
    wchar_t small[256];
    std::vector<wchar_t> large;
    wchar_t* out = small;
    if ( length > WXSIZEOF(small) )
    {
        large.resize(length);
        out = large.data();
    }

    size_t n = 0;
    for ( size_t i = 0; i < length; ++i )
    {
        const char16_t c = text[i];
        if ( c >= 0xD800 && c < 0xDC00 && i + 1 < length
             && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF )
        {
            out[n++] = wchar_t(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        }
        else
        {
            out[n++] = wchar_t(c);
        }
    }
    return wxString(out, n);
}

int GetHexDigit(char32_t c)
{
    if ( c >= '0' && c <= '9' )
        return int(c - '0');
    if ( c >= 'a' && c <= 'f' )
        return int(c - 'a' + 10);
    if ( c >= 'A' && c <= 'F' )
        return int(c - 'A' + 10);
    return -1;
}

wxString ReadTextData(RegistryData data)
{
    const size_t units = data.size / 2;
    size_t length = 0;
    while ( length < units && (data.bytes[2 * length] | data.bytes[2 * length + 1]) != 0 )
        ++length;
    // The data need not be aligned for char16_t.
    char16_t small[256];
    std::u16string large;
    char16_t* text = small;
    if ( length > WXSIZEOF(small) )
    {
        large.resize(length);
        text = &large[0];
    }
    std::copy(data.bytes, data.bytes + 2 * length, reinterpret_cast<unsigned char*>(text));
    return MakeString(text, length);
}

// ----------------------------------------------------------------------------
// The tree's memory
// ----------------------------------------------------------------------------

namespace
{

template <typename Unit>
uint32_t HashName(const void* owner, bool value, const Unit* name, size_t length)
{
    uint64_t h = 0xcbf29ce484222325ull ^ (reinterpret_cast<uintptr_t>(owner) * 0x9E3779B97F4A7C15ull);
    h ^= value;
    for ( size_t i = 0; i < length; ++i )
        h = (h ^ UpperCaseUnit(static_cast<std::make_unsigned_t<Unit>>(name[i]))) * 0x100000001b3ull;
    return uint32_t(h ^ (h >> 32));
}

} // anonymous namespace

// Held through a pointer, so that keys keep it when the tree is moved.
struct RegistryStore
{
    // The arena. Keys and values lie in blocks of one size, so that a slot
    // of the hash table finds them by a 32-bit reference (17 bits of block,
    // 15 of offset: far more than the largest file read makes).
    static const size_t blockSize = size_t(256) << 10;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<std::pair<uintptr_t, uint32_t>> blockStarts;   // of those blocks, by address
    char* next = nullptr;
    size_t left = 0;

    // Open addressing; a slot holds the reference of a key, or of a value's
    // entry, beside the hash of its name, whose top bit says which.
    struct Slot
    {
        uint32_t hash;
        uint32_t ref;   // 0 for none
    };
    std::vector<Slot> slots = std::vector<Slot>(64);
    size_t used = 0;
    // A value knows no key of its own, which only the values of keys with
    // many need (most keys have one or two): their entries name it.
    struct IndexedValue
    {
        RegistryValue* value;
        const RegistryNode* key;
    };

    RegistryText text;
    // The subkeys of each key enumerated, in Windows' order.
    std::unordered_map<const RegistryNode*, std::vector<const RegistryNode*>> orders;
    const RegistryNode* lastOrdered = nullptr;
    const std::vector<const RegistryNode*>* lastOrder = nullptr;
    RegistryNode* machine = nullptr;
    RegistryNode* user = nullptr;

    void* Allocate(size_t size)
    {
        size = (size + 7) & ~size_t(7);
        if ( size > left )
        {
            // Large data have a block of their own, and the keys and values
            // that follow stay in one of the common size.
            if ( size > blockSize / 4 )
            {
                blocks.emplace_back(new char[size]);
                return blocks.back().get();
            }
            blocks.emplace_back(new char[blockSize]);
            next = blocks.back().get();
            left = blockSize;
            const std::pair<uintptr_t, uint32_t> start(reinterpret_cast<uintptr_t>(next),
                                                      uint32_t(blocks.size() - 1));
            blockStarts.insert(std::upper_bound(blockStarts.begin(), blockStarts.end(), start), start);
        }
        void* p = next;
        next += size;
        left -= size;
        return p;
    }

    // The block's number and the offset in it in units of 8 bytes, plus one.
    uint32_t RefOf(const void* item) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(item);
        const auto block = std::upper_bound(blockStarts.begin(), blockStarts.end(), address,
                                            [](uintptr_t a, const std::pair<uintptr_t, uint32_t>& b)
                                            { return a < b.first; }) - 1;
        return ((block->second << 15) | uint32_t((address - block->first) >> 3)) + 1;
    }
    const void* ItemOf(uint32_t ref) const
    {
        --ref;
        return blocks[ref >> 15].get() + size_t(ref & 0x7FFF) * 8;
    }
    static uint32_t SlotHash(uint32_t hash, bool value) { return (hash & 0x7FFFFFFF) | (uint32_t(value) << 31); }

    // Takes the item out of the list that starts at `head`.
    template <typename Item>
    static void Unlink(Item*& head, Item* item, Item* Item::*next)
    {
        Item** link = &head;
        while ( *link != item )
            link = &((*link)->*next);
        *link = item->*next;
    }

    template <typename Item>
    static RegistryName NameOf(const Item* item) { return { item->m_nameText, item->m_nameLength }; }

    // A key of many subkeys or values has them in the hash table too; of a
    // few, in its lists alone, where they are looked for.
    static const uint32_t itemsInList = 8;

    template <typename Unit>
    RegistryNode* FindSubkey(const RegistryNode* parent, const Unit* name, size_t length) const
    {
        if ( parent->m_subkeyCount > itemsInList )
            return Find<RegistryNode>(parent, name, length);
        for ( RegistryNode* node = parent->m_firstChild; node; node = node->m_nextSibling )
        {
            if ( IsSameName(NameOf(node), name, length) )
                return node;
        }
        return nullptr;
    }

    template <typename Unit>
    RegistryValue* FindValue(const RegistryNode* key, const Unit* name, size_t length) const
    {
        if ( key->m_valueCount > itemsInList )
            return Find<RegistryValue>(key, name, length);
        for ( RegistryValue* value = key->m_values; value; value = value->m_next )
        {
            if ( IsSameName(NameOf(value), name, length) )
                return value;
        }
        return nullptr;
    }

    template <typename Item, typename Unit>
    Item* Find(const void* owner, const Unit* name, size_t length) const
    {
        const bool value = std::is_same<Item, RegistryValue>::value;
        return Find<Item>(owner, HashName(owner, value, name, length), name, length);
    }

    template <typename Item, typename Unit>
    Item* Find(const void* owner, uint32_t hash, const Unit* name, size_t length) const
    {
        hash = SlotHash(hash, std::is_same<Item, RegistryValue>::value);
        const size_t mask = slots.size() - 1;
        for ( size_t i = hash & mask; slots[i].ref; i = (i + 1) & mask )
        {
            if ( slots[i].hash != hash )
                continue;
            const void* itemOwner;
            Item* item = Unpack(ItemOf(slots[i].ref), itemOwner, static_cast<Item*>(nullptr));
            if ( !item->m_removed && itemOwner == owner && IsSameName(NameOf(item), name, length) )
                return item;
        }
        return nullptr;
    }

    static RegistryNode* Unpack(const void* item, const void*& owner, RegistryNode*)
    {
        RegistryNode* node = static_cast<RegistryNode*>(const_cast<void*>(item));
        owner = node->m_parent;
        return node;
    }
    static RegistryValue* Unpack(const void* item, const void*& owner, RegistryValue*)
    {
        const IndexedValue* entry = static_cast<const IndexedValue*>(item);
        owner = entry->key;
        return entry->value;
    }

    void InsertValue(const RegistryNode& key, RegistryValue* value, uint32_t hash)
    {
        IndexedValue* entry = new (Allocate(sizeof(IndexedValue))) IndexedValue{ value, &key };
        Insert(entry, SlotHash(hash, true));
    }

    void InsertNode(const RegistryNode* node, uint32_t hash)
    {
        Insert(node, SlotHash(hash, false));
    }

    void Insert(const void* item, uint32_t hash)
    {
        if ( 3 * (used + 1) > 2 * slots.size() )
        {
            std::vector<Slot> old(2 * slots.size());
            old.swap(slots);
            used = 0;
            for ( const Slot& slot : old )
            {
                if ( slot.ref )
                    Place(slot);
            }
        }
        Place({ hash, RefOf(item) });
    }

    void Place(Slot slot)
    {
        const size_t mask = slots.size() - 1;
        size_t i = slot.hash & mask;
        while ( slots[i].ref )
            i = (i + 1) & mask;
        slots[i] = slot;
        ++used;
    }

    RegistryNode* NewNode(RegistryNode* parent, RegistryName name)
    {
        RegistryNode* node = new (Allocate(sizeof(RegistryNode))) RegistryNode;
        node->m_isRoot = !parent;
        if ( parent )
            node->m_parent = parent;
        else
            node->m_rootStore = this;
        node->m_nameText = name.text;
        node->m_nameLength = name.length;
        return node;
    }

    // A name in UTF-16 is the tree's own already; any other is copied.
    RegistryName Keep(const char16_t* name, size_t length) { return { name, uint32_t(length) }; }
    RegistryName Keep(const char* name, size_t length)
    {
        char16_t* copy = static_cast<char16_t*>(Allocate(2 * length));
        for ( size_t i = 0; i < length; ++i )
            copy[i] = static_cast<unsigned char>(name[i]);
        return { copy, uint32_t(length) };
    }

    template <typename Unit> RegistryNode* AddSubkey(RegistryNode& parent, const Unit* name, size_t length);
    template <typename Unit> void RemoveSubkey(RegistryNode& parent, const Unit* name, size_t length);
    template <typename Unit>
    void SetValue(RegistryNode& key, const Unit* name, size_t length, uint32_t type, RegistryData data);
    template <typename Unit> void RemoveValue(RegistryNode& key, const Unit* name, size_t length);

    RegistryName CopyName(const wxString& name)
    {
        std::u16string units;
        ToUtf16(name, 0, name.length(), units);
        char16_t* copy = static_cast<char16_t*>(Allocate(2 * units.size() + 2));
        std::copy(units.begin(), units.end(), copy);
        return { copy, uint32_t(units.size()) };
    }
};

// ----------------------------------------------------------------------------
// RegistryTree
// ----------------------------------------------------------------------------

RegistryTree::RegistryTree()
    : m_store(new RegistryStore)
{
    m_store->machine = m_store->NewNode(nullptr, { u"HKEY_LOCAL_MACHINE", 18 });
    m_store->user = m_store->NewNode(nullptr, { u"HKEY_CURRENT_USER", 17 });
}

RegistryTree::~RegistryTree() = default;
RegistryTree::RegistryTree(RegistryTree&& other) noexcept = default;
RegistryTree& RegistryTree::operator=(RegistryTree&& other) noexcept = default;

void* RegistryTree::Allocate(size_t size)
{
    return m_store->Allocate(size);
}

void RegistryTree::KeepText(RegistryText text)
{
    m_store->text = std::move(text);
}

template <typename Unit>
RegistryNode* RegistryStore::AddSubkey(RegistryNode& parent, const Unit* name, size_t length)
{
    // The name is hashed once, for the lookup and the insertion both.
    const bool indexed = parent.m_subkeyCount > itemsInList;
    const uint32_t hash = indexed ? HashName(&parent, false, name, length) : 0;
    if ( RegistryNode* found = indexed ? Find<RegistryNode>(&parent, hash, name, length)
                                       : FindSubkey(&parent, name, length) )
        return found;
    RegistryNode* node = NewNode(&parent, Keep(name, length));
    node->m_nextSibling = parent.m_firstChild;
    parent.m_firstChild = node;
    ++parent.m_subkeyCount;
    parent.m_orderStale = true;
    // A key that has come to many indexes them all (again, after removals
    // took it down to a few: a key twice in the table is found all the same).
    if ( indexed )
    {
        InsertNode(node, hash);
    }
    else if ( parent.m_subkeyCount == itemsInList + 1 )
    {
        for ( RegistryNode* n = parent.m_firstChild; n; n = n->m_nextSibling )
            InsertNode(n, HashName(&parent, false, n->m_nameText, n->m_nameLength));
    }
    return node;
}

template <typename Unit>
void RegistryStore::RemoveSubkey(RegistryNode& parent, const Unit* name, size_t length)
{
    RegistryNode* node = FindSubkey(&parent, name, length);
    if ( !node )
        return;
    // What lies below stays in the table, under a parent nothing finds.
    node->m_removed = true;
    Unlink(parent.m_firstChild, node, &RegistryNode::m_nextSibling);
    --parent.m_subkeyCount;
    parent.m_orderStale = true;
}

template <typename Unit>
void RegistryStore::SetValue(RegistryNode& key, const Unit* name, size_t length, uint32_t type,
                             RegistryData data)
{
    const bool indexed = key.m_valueCount > itemsInList;
    const uint32_t hash = indexed ? HashName(&key, true, name, length) : 0;
    RegistryValue* value = indexed ? Find<RegistryValue>(&key, hash, name, length)
                                   : FindValue(&key, name, length);
    if ( !value )
    {
        value = new (Allocate(sizeof(RegistryValue))) RegistryValue;
        const RegistryName kept = Keep(name, length);
        value->m_nameText = kept.text;
        value->m_nameLength = kept.length;
        value->m_next = key.m_values;
        key.m_values = value;
        ++key.m_valueCount;
        if ( indexed )
        {
            InsertValue(key, value, hash);
        }
        else if ( key.m_valueCount == itemsInList + 1 )
        {
            for ( RegistryValue* v = key.m_values; v; v = v->m_next )
                InsertValue(key, v, HashName(&key, true, v->m_nameText, v->m_nameLength));
        }
    }
    value->m_type = type;
    value->m_bytes = data.bytes;
    value->m_size = uint32_t(data.size);
}

template <typename Unit>
void RegistryStore::RemoveValue(RegistryNode& key, const Unit* name, size_t length)
{
    RegistryValue* value = FindValue(&key, name, length);
    if ( !value )
        return;
    value->m_removed = true;
    Unlink(key.m_values, value, &RegistryValue::m_next);
    --key.m_valueCount;
}

template <typename Unit>
RegistryNode* RegistryTree::AddSubkey(RegistryNode& parent, const Unit* name, size_t length)
{
    return m_store->AddSubkey(parent, name, length);
}

template <typename Unit>
RegistryNode* RegistryTree::FindSubkey(RegistryNode& parent, const Unit* name, size_t length)
{
    return m_store->FindSubkey(&parent, name, length);
}

template <typename Unit>
bool RegistryTree::IsNamed(const RegistryNode& key, const Unit* name, size_t length)
{
    return IsSameName(RegistryStore::NameOf(&key), name, length);
}

template <typename Unit>
void RegistryTree::RemoveSubkey(RegistryNode& parent, const Unit* name, size_t length)
{
    m_store->RemoveSubkey(parent, name, length);
}

template <typename Unit>
void RegistryTree::SetValue(RegistryNode& key, const Unit* name, size_t length, uint32_t type,
                            RegistryData data)
{
    m_store->SetValue(key, name, length, type, data);
}

template <typename Unit>
void RegistryTree::RemoveValue(RegistryNode& key, const Unit* name, size_t length)
{
    m_store->RemoveValue(key, name, length);
}

// The file reader's two kinds of text: UTF-16, and bytes of ASCII.
#define ASIOPROBE_TREE_UNIT(Unit) \
    template RegistryNode* RegistryTree::AddSubkey(RegistryNode&, const Unit*, size_t); \
    template RegistryNode* RegistryTree::FindSubkey(RegistryNode&, const Unit*, size_t); \
    template bool RegistryTree::IsNamed(const RegistryNode&, const Unit*, size_t); \
    template void RegistryTree::RemoveSubkey(RegistryNode&, const Unit*, size_t); \
    template void RegistryTree::SetValue(RegistryNode&, const Unit*, size_t, uint32_t, RegistryData); \
    template void RegistryTree::RemoveValue(RegistryNode&, const Unit*, size_t);
ASIOPROBE_TREE_UNIT(char16_t)
ASIOPROBE_TREE_UNIT(char)
#undef ASIOPROBE_TREE_UNIT

RegistryNode& RegistryTree::GetRootNode(Root root)
{
    switch ( root )
    {
        case ClassesRoot:
            return *AddSubkey(*AddSubkey(*m_store->machine, u"SOFTWARE", 8), u"Classes", 7);
        case CurrentUser:
            return *m_store->user;
        case LocalMachine:
            break;
    }
    return *m_store->machine;
}

const RegistryNode* RegistryTree::FindKey(Root root, const wxString& path) const
{
    const RegistryNode* node = root == CurrentUser ? m_store->user : m_store->machine;
    if ( root == ClassesRoot )
    {
        node = m_store->FindSubkey(node, u"SOFTWARE", 8);
        node = node ? m_store->FindSubkey(node, u"CLASSES", 7) : nullptr;
        // The root itself always opens, as on Windows.
        if ( !node )
            return path.empty() ? &GetEmptyNode() : nullptr;
    }
    return node->FindPath(path);
}

bool RegistryTree::IsEmpty() const
{
    return m_store->machine->m_subkeyCount == 0 && m_store->machine->m_valueCount == 0
        && m_store->user->m_subkeyCount == 0 && m_store->user->m_valueCount == 0;
}

// ----------------------------------------------------------------------------
// RegistryNode
// ----------------------------------------------------------------------------

RegistryStore* RegistryNode::GetStore() const
{
    const RegistryNode* node = this;
    while ( !node->m_isRoot && node->m_parent )
        node = node->m_parent;
    return node->m_isRoot ? node->m_rootStore : nullptr;
}

const RegistryNode* RegistryNode::GetSubkey(size_t index) const
{
    if ( index >= m_subkeyCount )
        return nullptr;
    RegistryStore* const store = GetStore();
    if ( m_orderStale )
    {
        std::vector<const RegistryNode*>& order = store->orders[this];
        order.clear();
        for ( const RegistryNode* child = m_firstChild; child; child = child->m_nextSibling )
            order.push_back(child);
        std::sort(order.begin(), order.end(), [](const RegistryNode* a, const RegistryNode* b)
                  { return IsBefore(RegistryStore::NameOf(a), RegistryStore::NameOf(b)); });
        m_orderStale = false;
    }
    // Enumerations go index by index through one key.
    if ( store->lastOrdered != this )
    {
        store->lastOrdered = this;
        store->lastOrder = &store->orders[this];
    }
    return (*store->lastOrder)[index];
}

// Lookups convert their names into one buffer, kept from call to call.
const RegistryNode* RegistryNode::FindSubkey(const wxString& name) const
{
    RegistryStore* const store = GetStore();
    if ( !store )
        return nullptr;
    static std::u16string units;
    ToUtf16(name, 0, name.length(), units);
    return store->FindSubkey(this, units.data(), units.size());
}

const RegistryNode* RegistryNode::FindPath(const wxString& path, size_t start) const
{
    if ( start >= path.length() )
        return this;
    RegistryStore* const store = GetStore();
    if ( !store )
        return nullptr;

    static std::u16string units;
    const RegistryNode* node = this;
    for ( ;; )
    {
        size_t end = path.find('\\', start);
        if ( end == wxString::npos )
            end = path.length();
        if ( end == start )
            return nullptr;
        ToUtf16(path, start, end, units);
        node = store->FindSubkey(node, units.data(), units.size());
        if ( !node || end == path.length() )
            return node;
        start = end + 1;
    }
}

const RegistryValue* RegistryNode::FindValue(const wxString& name) const
{
    RegistryStore* const store = GetStore();
    if ( !store )
        return nullptr;
    static std::u16string units;
    ToUtf16(name, 0, name.length(), units);
    return store->FindValue(this, units.data(), units.size());
}

RegistryNode& RegistryNode::AddSubkey(const wxString& name)
{
    RegistryStore* const store = GetStore();
    const RegistryName copy = store->CopyName(name);
    return *store->AddSubkey(*this, copy.text, copy.length);
}

void RegistryNode::SetValue(const wxString& name, uint32_t type, const std::vector<unsigned char>& data)
{
    RegistryStore* const store = GetStore();
    unsigned char* copy = static_cast<unsigned char*>(store->Allocate(data.size()));
    std::copy(data.begin(), data.end(), copy);
    const RegistryName nameCopy = store->CopyName(name);
    store->SetValue(*this, nameCopy.text, nameCopy.length, type, { copy, data.size() });
}
