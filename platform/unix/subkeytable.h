// The subkeys of one key, found by name whatever its case.
#ifndef ASIOPROBE_PLATFORM_UNIX_SUBKEYTABLE_H
#define ASIOPROBE_PLATFORM_UNIX_SUBKEYTABLE_H

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class RegistryNode;

// Hand-written, not std::unordered_map: as that map grows it visits each
// of its scattered nodes again, and each search loads a neighbour's node
// too. Once a key holds 100,000 subkeys both miss the cache: with that map
// `-l 1` grew 11.59x and 11.95x from 10,000 to 100,000 drivers in two
// scripts/bench runs, over its growth bound of 11.5x, and with this table
// 9.99x and 10.00x in the runs beside them. Here each slot keeps the name's
// hash and the name beside the subkey, so a search reads the subkey it
// finds and no other, and growing moves the slots without reading a subkey.
class SubkeyTable
{
public:
    SubkeyTable();
    ~SubkeyTable();
    SubkeyTable(SubkeyTable&& other) noexcept;
    SubkeyTable& operator=(SubkeyTable&& other) noexcept;

    const RegistryNode* Find(const std::u16string& name) const;
    RegistryNode* Find(const std::u16string& name);
    // Gives the subkey of that name, made when it is new; a subkey keeps
    // the name it was first given.
    RegistryNode& Add(const std::u16string& name);
    void Remove(const std::u16string& name);

    size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // Calls visit(name, subkey) for each subkey, in no particular order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for ( const Slot& slot : m_slots )
        {
            if ( slot.key )
                visit(slot.name, static_cast<const RegistryNode&>(*slot.key));
        }
    }

private:
    // An empty slot has no key. Names are placed by linear probing from
    // the slot their hash's top bits pick.
    struct Slot
    {
        size_t hash = 0;
        std::u16string name;
        std::unique_ptr<RegistryNode> key;
    };

    // Gives the slot that holds the name, or the empty one where it would go.
    size_t Locate(const std::u16string& name, size_t hash) const;
    size_t Home(size_t hash) const { return hash >> m_shift; }
    void Grow();

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    static const unsigned hashBits = std::numeric_limits<size_t>::digits;
    // The table has 2^(hashBits - m_shift) slots, a power of two; an empty
    // table has none.
    unsigned m_shift = hashBits;
};

#endif
