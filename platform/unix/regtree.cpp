// The registry tree: keys in one arena, found through one hash table keyed
// by the parent and the upper-cased name.
#include "platform/unix/regtree.h"

#include <locale.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <deque>

void* AllocateLarge(size_t bytes)
{
    static const size_t hugePage = size_t(2) << 20;
    if ( bytes < hugePage )
    {
        void* p = std::malloc(bytes ? bytes : 1);
        if ( !p )
            throw std::bad_alloc();
        return p;
    }
    const size_t rounded = (bytes + hugePage - 1) & ~(hugePage - 1);
    void* p = std::aligned_alloc(hugePage, rounded);
    if ( !p )
        throw std::bad_alloc();
    // Only advice: without transparent huge pages the block is in common ones.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void FreeLarge(void* p) noexcept
{
    std::free(p);
}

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

bool IsSameName(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength)
{
    if ( aLength != bLength )
        return false;
    // Mostly a name is asked for as it is spelt. An empty name may have no
    // units at all, and memcmp takes no null pointer.
    if ( aLength == 0 || std::memcmp(a, b, aLength * sizeof(char16_t)) == 0 )
        return true;
    for ( size_t i = 0; i < aLength; ++i )
    {
        if ( a[i] != b[i] && UpperCaseUnit(a[i]) != UpperCaseUnit(b[i]) )
            return false;
    }
    return true;
}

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

void MakeString(const char16_t* text, size_t length, wxString& out)
{
    // Names and most data fit the buffer on the stack: the string's own is
    // then the only one, and mostly it is there already.
    wchar_t small[256];
    std::vector<wchar_t> large;
    wchar_t* units = small;
    if ( length > WXSIZEOF(small) )
    {
        large.resize(length);
        units = large.data();
    }

    // Mostly there is no surrogate: one loop the compiler makes vector code
    // of copies the units and tells.
    unsigned surrogates = 0;
    for ( size_t i = 0; i < length; ++i )
    {
        units[i] = wchar_t(text[i]);
        surrogates |= (text[i] & 0xF800) == 0xD800;
    }
    if ( !surrogates )
    {
        out.assign(units, length);
        return;
    }

    size_t n = 0;
    for ( size_t i = 0; i < length; ++i )
    {
        const char16_t c = text[i];
        if ( c >= 0xD800 && c < 0xDC00 && i + 1 < length
             && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF )
        {
            units[n++] = wchar_t(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        }
        else
        {
            units[n++] = wchar_t(c);
        }
    }
    out.assign(units, n);
}

void ReadTextData(RegistryData data, wxString& out)
{
    // Empty data may have no bytes at all, and memcpy takes no null pointer.
    const size_t units = data.size / 2;
    if ( units == 0 )
    {
        out.clear();
        return;
    }
    // The data need not be aligned for char16_t; most fit on the stack.
    char16_t small[256];
    std::unique_ptr<char16_t[]> large;
    char16_t* text = small;
    if ( units > WXSIZEOF(small) )
    {
        large.reset(new char16_t[units]);
        text = large.get();
    }
    std::memcpy(text, data.bytes, 2 * units);
    MakeString(text, size_t(std::find(text, text + units, char16_t(0)) - text), out);
}

namespace
{

// wxString holds UTF-32 here; registry names are UTF-16. Hand-written, not
// wxMBConvUTF16, which refuses the lone surrogates a name may keep.
// Lookups convert their names into one buffer, kept from call to call, with
// room for a surrogate pair each.
const char16_t* ToUtf16(const wxString& text, size_t& length, size_t start = 0,
                        size_t end = wxString::npos)
{
    static RegistryText out;
    end = std::min(end, text.length());
    const wchar_t* const units = text.wc_str() + start;
    const size_t count = end - start;
    if ( out.size() < 2 * count )
        out.resize(2 * count);
    char16_t* const first = out.data();
    // Mostly all are in the basic plane: one loop the compiler makes vector
    // code of copies them and tells.
    uint32_t any = 0;
    for ( size_t i = 0; i < count; ++i )
    {
        first[i] = char16_t(units[i]);
        any |= static_cast<uint32_t>(units[i]);
    }
    length = count;
    if ( any < 0x10000 )
        return first;

    char16_t* next = first;
    for ( size_t i = 0; i < count; ++i )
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
    length = size_t(next - first);
    return first;
}

// Names alike but for case hash alike: of ASCII, only letters differ in the
// bit that case sets.
inline uint64_t FoldForHash(char16_t c)
{
    return c < 0x80 ? c & 0xDF : UpperCaseBeyondAscii(c);
}

// Hand-written: std::hash would want a case-folded copy of each name. Four
// units at a time, folded together while they are all ASCII.
uint32_t HashName(const RegistryNode* parent, const char16_t* name, size_t length)
{
    const uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    uint64_t h = reinterpret_cast<uintptr_t>(parent) * multiplier;
    size_t i = 0;
    for ( ; i + 4 <= length; i += 4 )
    {
        uint64_t word;
        std::memcpy(&word, name + i, sizeof(word));
        if ( word & 0xFF80FF80FF80FF80ull )
        {
            // Laid out as the units are, so that a name spelt with letters
            // beyond ASCII hashes as its ASCII twin on any host.
            const char16_t folded[4] = { char16_t(FoldForHash(name[i])), char16_t(FoldForHash(name[i + 1])),
                                         char16_t(FoldForHash(name[i + 2])), char16_t(FoldForHash(name[i + 3])) };
            std::memcpy(&word, folded, sizeof(word));
        }
        else
            word &= 0x00DF00DF00DF00DFull;
        h = (h ^ word) * multiplier;
        h ^= h >> 32;
    }
    for ( ; i < length; ++i )
    {
        h = (h ^ FoldForHash(name[i])) * multiplier;
        h ^= h >> 32;
    }
    return uint32_t(h);
}

// Windows' order: upper-cased code units compared as numbers.
bool IsBefore(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength)
{
    const size_t common = std::min(aLength, bLength);
    for ( size_t i = 0; i < common; ++i )
    {
        // Names side by side mostly share a start spelt alike.
        if ( a[i] == b[i] )
            continue;
        const char16_t x = UpperCaseUnit(a[i]), y = UpperCaseUnit(b[i]);
        if ( x != y )
            return x < y;
    }
    return aLength < bLength;
}

} // anonymous namespace

// Held through a pointer, so that keys keep it when the tree is moved.
struct RegistryStore
{
    // The arena: nothing in it is freed before the tree is. Its blocks
    // grow with it, up to one huge page each.
    struct FreeBlock
    {
        void operator()(char* p) const noexcept { FreeLarge(p); }
    };
    static constexpr size_t largestBlock = size_t(2) << 20;
    size_t blockSize = size_t(64) << 10;
    std::vector<std::unique_ptr<char[], FreeBlock>> blocks;
    char* next = nullptr;
    size_t left = 0;

    // Open addressing; the hash beside the key spares a visit to each key
    // passed over.
    struct Slot
    {
        uint32_t hash;
        RegistryNode* node;
    };
    std::vector<Slot, LargeAllocator<Slot>> slots;
    size_t used = 0;

    RegistryText text;
    const void* textStart = nullptr;
    const void* textEnd = nullptr;
    int format = 0;
    bool utf16 = false;

    RegistryNode machine;
    RegistryNode user;
    // The key lines of keys whose subkeys are not made yet: those below
    // each root (HKEY_LOCAL_MACHINE first), and those handed on below a key.
    typedef std::vector<RegistryKeyLine, LargeAllocator<RegistryKeyLine>> KeyLines;
    KeyLines rootLines[2];
    // Each array is given back once the keys it holds lines for have made
    // their subkeys.
    struct Pending
    {
        KeyLines lines;
        uint32_t waiting = 0;
    };
    std::deque<Pending> pending;
    // Expand's list of the lines it hands on, kept from call to call.
    std::vector<std::pair<RegistryNode*, const RegistryKeyLine*>> handedOn;
    // The value last looked for.
    const RegistryNode* lastKey = nullptr;
    std::u16string lastName;
    RegistryValue last;
    bool lastFound = false;
    // Values set by hand.
    std::vector<std::pair<const RegistryNode*, RegistryValue>> setValues;

    void* Allocate(size_t size)
    {
        size = (size + 7) & ~size_t(7);
        if ( size > left )
        {
            // Large data have a block of their own, and what follows stays
            // in one of the common size.
            if ( size > blockSize / 4 )
            {
                blocks.emplace_back(static_cast<char*>(AllocateLarge(size)));
                return blocks.back().get();
            }
            blocks.emplace_back(static_cast<char*>(AllocateLarge(blockSize)));
            next = blocks.back().get();
            left = blockSize;
            blockSize = std::min(2 * blockSize, largestBlock);
        }
        void* p = next;
        next += size;
        left -= size;
        return p;
    }

    template <typename T> T* Copy(const T* items, size_t count)
    {
        T* copy = static_cast<T*>(Allocate(sizeof(T) * count));
        std::copy(items, items + count, copy);
        return copy;
    }

    static bool IsNamed(const RegistryNode& key, const char16_t* name, size_t length)
    {
        return IsSameName(key.m_name, key.m_nameLength, name, length);
    }

    // A key of a few subkeys has them in its list alone, where they are
    // looked for; of many, in the table too, from the first time one is
    // looked for on.
    static const uint32_t listed = 8;

    RegistryNode* Find(const RegistryNode& parent, const char16_t* name, size_t length)
    {
        Expand(parent);
        if ( parent.m_subkeyCount <= listed )
        {
            for ( RegistryNode* node = parent.m_firstChild; node; node = node->m_nextSibling )
            {
                if ( IsNamed(*node, name, length) )
                    return node;
            }
            return nullptr;
        }
        if ( !parent.m_indexed )
        {
            parent.m_indexed = true;
            Reserve(parent.m_subkeyCount);
            for ( RegistryNode* child = parent.m_firstChild; child; child = child->m_nextSibling )
                Insert(child);
        }
        const uint32_t hash = HashName(&parent, name, length);
        const size_t mask = slots.size() - 1;
        for ( size_t i = hash & mask; slots[i].node; i = (i + 1) & mask )
        {
            RegistryNode* node = slots[i].node;
            if ( slots[i].hash == hash && node->m_parent == &parent && !node->m_removed
                 && IsNamed(*node, name, length) )
                return node;
        }
        return nullptr;
    }

    void Place(Slot slot)
    {
        const size_t mask = slots.size() - 1;
        size_t i = slot.hash & mask;
        while ( slots[i].node )
            i = (i + 1) & mask;
        slots[i] = slot;
    }

    // Kept at most two thirds full, grown once for all the subkeys of a key
    // that is indexed.
    void Reserve(size_t more)
    {
        size_t size = std::max(size_t(64), slots.size());
        while ( 3 * (used + more) > 2 * size )
            size *= 2;
        if ( size == slots.size() )
            return;
        std::vector<Slot, LargeAllocator<Slot>> old(size);
        old.swap(slots);
        for ( const Slot& slot : old )
        {
            if ( slot.node )
                Place(slot);
        }
    }

    // A key put in again after removals is found all the same.
    void Insert(RegistryNode* node)
    {
        Reserve(1);
        Place({ HashName(node->m_parent, node->m_name, node->m_nameLength), node });
        ++used;
    }

    RegistryNode* Add(RegistryNode& parent, const char16_t* name, size_t length)
    {
        Expand(parent);
        // The first of a key's subkeys is the last in Windows' order, which
        // files mostly list them in: one that comes after it is none of them.
        RegistryNode* const first = parent.m_firstChild;
        const bool last = !first || IsBefore(first->m_name, first->m_nameLength, name, length);
        if ( !last )
        {
            if ( RegistryNode* found = Find(parent, name, length) )
                return found;
        }
        RegistryNode* node = new (Allocate(sizeof(RegistryNode))) RegistryNode;
        node->m_store = this;
        node->m_parent = &parent;
        node->m_name = Keep(name, length);
        node->m_nameLength = uint32_t(length);
        RegistryNode*& link = last ? parent.m_firstChild : first->m_nextSibling;
        node->m_nextSibling = link;
        link = node;
        parent.m_order = nullptr;
        ++parent.m_subkeyCount;
        if ( parent.m_indexed )
            Insert(node);
        return node;
    }

    const char* TextAt(uint32_t offset) const
    {
        return static_cast<const char*>(textStart) + offset * (utf16 ? 2 : 1);
    }

    // A name in the text stays there; any other is copied.
    const char16_t* Keep(const char16_t* name, size_t length)
    {
        const char* const p = reinterpret_cast<const char*>(name);
        if ( p >= static_cast<const char*>(textStart) && p < static_cast<const char*>(textEnd) )
            return name;
        return Copy(name, length);
    }

    void AddLines(RegistryNode& key, uint32_t lines)
    {
        // A key is seldom named twice.
        RegistryLines** last = &key.m_lines;
        while ( *last )
            last = &(*last)->next;
        *last = new (Allocate(sizeof(RegistryLines))) RegistryLines{ TextAt(lines - 1), nullptr };
    }

    void Remove(RegistryNode& parent, RegistryNode* node);
    void Expand(const RegistryNode& key);
    static void SortInWindowsOrder(const RegistryNode** begin, const RegistryNode** end);

    bool FindValue(const RegistryNode& key, const char16_t* name, size_t length, RegistryValue& value)
    {
        Expand(key);
        for ( const auto& set : setValues )
        {
            if ( set.first == &key && IsSameName(set.second.name.data(), set.second.name.size(), name, length) )
            {
                value = set.second;
                return true;
            }
        }
        // A scan asks whether a value is there, then reads it.
        if ( &key != lastKey || !IsSameName(lastName.data(), lastName.size(), name, length) )
        {
            lastKey = &key;
            lastName.assign(name, length);
            lastFound = key.m_lines && ReadValueLines(key.m_lines, textEnd, format, utf16, name, length, last);
        }
        if ( lastFound )
            value = last;
        return lastFound;
    }
};

// IsBefore's order, for many keys at once: each name upper-cased once, its
// units big-endian, so that memcmp compares them as numbers.
void RegistryStore::SortInWindowsOrder(const RegistryNode** begin, const RegistryNode** end)
{
    struct Entry
    {
        size_t offset;
        size_t size;
        const RegistryNode* node;
    };
    std::vector<Entry> entries;
    entries.reserve(end - begin);
    size_t total = 0;
    for ( const RegistryNode** each = begin; each != end; ++each )
        total += 2 * (*each)->m_nameLength;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[total]);
    unsigned char* next = bytes.get();
    for ( const RegistryNode** each = begin; each != end; ++each )
    {
        const char16_t* const units = (*each)->m_name;
        const size_t length = (*each)->m_nameLength;
        entries.push_back({ size_t(next - bytes.get()), 2 * length, *each });
        for ( size_t i = 0; i < length; ++i )
        {
            const char16_t upper = UpperCaseUnit(units[i]);
            *next++ = static_cast<unsigned char>(upper >> 8);
            *next++ = static_cast<unsigned char>(upper);
        }
    }
    const unsigned char* const base = bytes.get();
    std::sort(entries.begin(), entries.end(), [base](const Entry& a, const Entry& b)
    {
        const int order = std::memcmp(base + a.offset, base + b.offset, std::min(a.size, b.size));
        return order != 0 ? order < 0 : a.size < b.size;
    });
    for ( const Entry& entry : entries )
        *begin++ = entry.node;
}

// ----------------------------------------------------------------------------
// RegistryTree
// ----------------------------------------------------------------------------

RegistryTree::RegistryTree()
    : m_store(new RegistryStore)
{
    m_store->machine.m_store = m_store.get();
    m_store->machine.m_name = u"HKEY_LOCAL_MACHINE";
    m_store->machine.m_nameLength = 18;
    m_store->user.m_store = m_store.get();
    m_store->user.m_name = u"HKEY_CURRENT_USER";
    m_store->user.m_nameLength = 17;
}

RegistryTree::~RegistryTree() = default;
RegistryTree::RegistryTree(RegistryTree&& other) noexcept = default;
RegistryTree& RegistryTree::operator=(RegistryTree&& other) noexcept = default;

// What lies below a key removed stays in the table, under a parent nothing
// finds.
void RegistryStore::Remove(RegistryNode& parent, RegistryNode* node)
{
    node->m_removed = true;
    RegistryNode** link = &parent.m_firstChild;
    while ( *link != node )
        link = &(*link)->m_nextSibling;
    *link = node->m_nextSibling;
    --parent.m_subkeyCount;
    parent.m_order = nullptr;
    // The last in Windows' order goes first again.
    link = &parent.m_firstChild;
    for ( RegistryNode** next = link; *next; next = &(*next)->m_nextSibling )
    {
        if ( IsBefore((*link)->m_name, (*link)->m_nameLength, (*next)->m_name, (*next)->m_nameLength) )
            link = next;
    }
    if ( RegistryNode* greatest = *link; greatest != parent.m_firstChild )
    {
        *link = greatest->m_nextSibling;
        greatest->m_nextSibling = parent.m_firstChild;
        parent.m_firstChild = greatest;
    }
}

// The key lines below a key, in the order of the file, make its subkeys and
// hand on what lies below them; removals take effect where they come.
void RegistryStore::Expand(const RegistryNode& key)
{
    if ( !key.m_pendingCount )
        return;
    RegistryKeyLine* const lines = key.m_pending;
    const uint32_t count = key.m_pendingCount;
    const uint32_t array = key.m_pendingArray;
    key.m_pending = nullptr;
    key.m_pendingCount = 0;
    key.m_pendingArray = 0;
    RegistryNode& node = const_cast<RegistryNode&>(key);
    // The lines handed on below a subkey, and which; m_pendingCount counts
    // them for each.
    std::vector<std::pair<RegistryNode*, const RegistryKeyLine*>>& handed = handedOn;
    handed.clear();

    // Names are 255 units at most, and the lines were checked.
    char16_t buffer[256];
    const size_t unit = utf16 ? 2 : 1;
    RegistryNode* previous = nullptr;
    uint32_t previousStart = 0, previousWidth = 0;
    bool previousLast = false;
    for ( RegistryKeyLine* each = lines; each != lines + count; ++each )
    {
        RegistryKeyLine& line = *each;
        if ( !line.implicit && line.next == line.end )
        {
            if ( line.lines )
                AddLines(node, line.lines);
            continue;
        }
        const char16_t* name = buffer;
        size_t length = 0;
        bool last;
        // Key lines below one key mostly follow one another: a name written
        // as the line before wrote it is the same.
        if ( previous && previousWidth && !line.implicit && line.next + previousWidth <= line.end
             && std::memcmp(TextAt(line.next), TextAt(previousStart), previousWidth * unit) == 0
             && (line.next + previousWidth == line.end) == previousLast )
        {
            line.next += previousWidth;
            last = previousLast;
        }
        else
        {
            const uint32_t start = line.next;
            if ( line.implicit )
            {
                name = line.implicit == 2 ? u"SOFTWARE" : u"Classes";
                length = line.implicit == 2 ? 8 : 7;
                --line.implicit;
            }
            else
            {
                name = ReadKeyName(textStart, utf16, format, line.next, line.end, buffer, length);
            }
            last = !line.implicit && line.next == line.end;
            previousStart = start;
            previousWidth = line.next - start;
            previousLast = last;
            if ( !previous || !IsNamed(*previous, name, length) )
                previous = line.remove ? Find(node, name, length) : Add(node, name, length);
        }
        RegistryNode* const child = previous;
        if ( !child )
            continue;
        if ( line.remove && last )
        {
            Remove(node, child);
            previous = nullptr;
        }
        else if ( last )
        {
            if ( line.lines )
                AddLines(*child, line.lines);
        }
        else
        {
            handed.emplace_back(child, &line);
            ++child->m_pendingCount;
        }
    }
    // Side by side in one array, each subkey's in the order of the file.
    if ( !handed.empty() )
    {
        pending.emplace_back();
        Pending& next = pending.back();
        next.lines.resize(handed.size());
        RegistryKeyLine* free = next.lines.data();
        for ( const auto& each : handed )
        {
            RegistryNode* const child = each.first;
            if ( child->m_removed )
                continue;
            if ( !child->m_pending )
            {
                child->m_pending = free;
                child->m_pendingArray = uint32_t(pending.size());
                ++next.waiting;
                free += child->m_pendingCount;
                child->m_pendingCount = 0;
            }
            child->m_pending[child->m_pendingCount++] = *each.second;
        }
    }
    if ( --pending[array - 1].waiting == 0 )
        KeyLines().swap(pending[array - 1].lines);
    // What the roots hand on is given back; what a key below them does is
    // room for the next.
    if ( handed.capacity() > 4096 )
        decltype(handedOn)().swap(handed);
}

void RegistryTree::AddKeyLine(Root root, const RegistryKeyLine& line)
{
    RegistryStore::KeyLines& lines = m_store->rootLines[root == CurrentUser];
    lines.push_back(line);
    if ( root == ClassesRoot )
        lines.back().implicit = 2;
}

void RegistryTree::KeepText(RegistryText text, const void* start, const void* end, int format, bool utf16)
{
    m_store->text = std::move(text);
    for ( RegistryNode* root : { &m_store->machine, &m_store->user } )
    {
        m_store->pending.emplace_back();
        RegistryStore::Pending& lines = m_store->pending.back();
        lines.lines.swap(m_store->rootLines[root == &m_store->user]);
        lines.waiting = 1;
        root->m_pending = lines.lines.data();
        root->m_pendingCount = uint32_t(lines.lines.size());
        root->m_pendingArray = uint32_t(m_store->pending.size());
    }
    m_store->textStart = start;
    m_store->textEnd = end;
    m_store->format = format;
    m_store->utf16 = utf16;
}

RegistryNode& RegistryTree::GetRootNode(Root root)
{
    switch ( root )
    {
        case ClassesRoot:
            return *m_store->Add(*m_store->Add(m_store->machine, u"SOFTWARE", 8), u"Classes", 7);
        case CurrentUser:
            return m_store->user;
        case LocalMachine:
            break;
    }
    return m_store->machine;
}

const RegistryNode* RegistryTree::FindKey(Root root, const wxString& path) const
{
    const RegistryNode* node = root == CurrentUser ? &m_store->user : &m_store->machine;
    if ( root == ClassesRoot )
    {
        node = m_store->Find(*node, u"SOFTWARE", 8);
        node = node ? m_store->Find(*node, u"CLASSES", 7) : nullptr;
        // The root itself always opens, as on Windows.
        static const RegistryNode empty;
        if ( !node )
            return path.empty() ? &empty : nullptr;
    }
    return node->FindPath(path);
}

bool RegistryTree::IsEmpty() const
{
    for ( const RegistryNode* root : { &m_store->machine, &m_store->user } )
    {
        m_store->Expand(*root);
        if ( root->m_subkeyCount || root->m_lines )
            return false;
    }
    return true;
}

// ----------------------------------------------------------------------------
// RegistryNode
// ----------------------------------------------------------------------------

size_t RegistryNode::GetSubkeyCount() const
{
    if ( m_store )
        m_store->Expand(*this);
    return m_subkeyCount;
}

const RegistryNode* RegistryNode::GetSubkey(size_t index) const
{
    if ( index >= GetSubkeyCount() )
        return nullptr;
    if ( !m_order )
    {
        m_order = static_cast<const RegistryNode**>(m_store->Allocate(sizeof(RegistryNode*) * m_subkeyCount));
        // The list holds the last first, then the others backwards in the
        // order the file named them; files mostly name them in Windows' order.
        const RegistryNode** const end = m_order + m_subkeyCount;
        const RegistryNode** next = end;
        for ( const RegistryNode* child = m_firstChild; child; child = child->m_nextSibling )
            *--next = child;
        const auto before = [](const RegistryNode* a, const RegistryNode* b)
            { return IsBefore(a->m_name, a->m_nameLength, b->m_name, b->m_nameLength); };
        if ( !std::is_sorted(m_order, end, before) )
            RegistryStore::SortInWindowsOrder(m_order, end);
    }
    return m_order[index];
}

bool RegistryNode::IsNamed(const wxString& name) const
{
    if ( name.length() != m_nameLength )
        return false;
    // A name beyond the basic plane has more units than characters.
    const wchar_t* const units = name.wc_str();
    for ( size_t i = 0; i < m_nameLength; ++i )
    {
        if ( static_cast<uint32_t>(units[i]) != m_name[i] )
            return false;
    }
    return true;
}

const RegistryNode* RegistryNode::FindSubkey(const wxString& name) const
{
    size_t length;
    const char16_t* const units = ToUtf16(name, length);
    return m_store ? m_store->Find(*this, units, length) : nullptr;
}

const RegistryNode* RegistryNode::FindPath(const wxString& path, size_t start) const
{
    if ( start >= path.length() )
        return this;
    const RegistryNode* node = this;
    for ( ;; )
    {
        size_t end = path.find('\\', start);
        if ( end == wxString::npos )
            end = path.length();
        if ( end == start || !m_store )
            return nullptr;
        size_t length;
        const char16_t* const units = ToUtf16(path, length, start, end);
        node = m_store->Find(*node, units, length);
        if ( !node || end == path.length() )
            return node;
        start = end + 1;
    }
}

bool RegistryNode::FindValue(const wxString& name, RegistryValue& value) const
{
    size_t length;
    const char16_t* const units = ToUtf16(name, length);
    return m_store && m_store->FindValue(*this, units, length, value);
}

RegistryNode& RegistryNode::AddSubkey(const wxString& name)
{
    size_t length;
    const char16_t* const units = ToUtf16(name, length);
    return *m_store->Add(*this, units, length);
}

void RegistryNode::SetValue(const wxString& name, uint32_t type, const std::vector<unsigned char>& data)
{
    size_t length;
    const char16_t* const text = ToUtf16(name, length);
    const std::u16string units(text, length);
    for ( auto& set : m_store->setValues )
    {
        if ( set.first == this && IsSameName(set.second.name.data(), set.second.name.size(), units.data(), units.size()) )
        {
            set.second.type = type;
            set.second.data = data;
            return;
        }
    }
    m_store->setValues.push_back({ this, RegistryValue{ units, type, data } });
}
