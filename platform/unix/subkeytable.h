// The subkeys of one key, found by name whatever its case. The table is
// open addressing with linear probing, at most half full, so that a search
// mostly reads one slot.
#ifndef ASIOPROBE_PLATFORM_UNIX_SUBKEYTABLE_H
#define ASIOPROBE_PLATFORM_UNIX_SUBKEYTABLE_H

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/unix/regname.h"

// Hand-written, not std::unordered_map: as that map grows it visits each
// of its scattered nodes again, and each search loads a neighbour's node
// too. Once a key holds 100,000 subkeys both miss the cache: with that map
// `-l 1` grew 11.59x and 11.95x from 10,000 to 100,000 drivers in two
// scripts/bench runs, over its growth bound of 11.5x, and with this table
// 9.99x and 10.00x in the runs beside them. Here each slot keeps the name's
// hash and the name beside the subkey, so a search reads the subkey it
// finds and no other, and growing moves the slots without reading a subkey.
// The key is a template argument because a key holds a table of its own
// keys.
template <class Key>
class SubkeyTable
{
public:
    SubkeyTable() = default;
    SubkeyTable(SubkeyTable&& other) noexcept { *this = std::move(other); }
    // The table moved from is left empty, as a standard container is.
    SubkeyTable& operator=(SubkeyTable&& other) noexcept
    {
        m_slots = std::move(other.m_slots);
        m_count = other.m_count;
        m_shift = other.m_shift;
        other.m_slots.clear();
        other.m_count = 0;
        other.m_shift = hashBits;
        return *this;
    }

    const Key* Find(const std::u16string& name) const
    {
        return m_count == 0 ? nullptr : m_slots[Locate(name, NameHash()(name))].key.get();
    }
    Key* Find(const std::u16string& name)
    {
        return const_cast<Key*>(static_cast<const SubkeyTable&>(*this).Find(name));
    }

    // Gives the subkey of that name, made when it is new; a subkey keeps
    // the name it was first given.
    Key& Add(const std::u16string& name)
    {
        const size_t hash = NameHash()(name);
        size_t i = 0;
        // A table emptied by removals keeps its slots, so the name is
        // placed by its hash whenever there are slots, not only when the
        // table holds names.
        if ( !m_slots.empty() )
        {
            i = Locate(name, hash);
            if ( m_slots[i].key )
                return *m_slots[i].key;
        }
        if ( 2 * (m_count + 1) > m_slots.size() )
        {
            Grow();
            i = Locate(name, hash);
        }
        Slot& slot = m_slots[i];
        slot.hash = hash;
        slot.name = name;
        slot.key.reset(new Key);
        ++m_count;
        return *slot.key;
    }

    void Remove(const std::u16string& name)
    {
        if ( m_count == 0 )
            return;
        size_t hole = Locate(name, NameHash()(name));
        if ( !m_slots[hole].key )
            return;
        m_slots[hole] = Slot();
        --m_count;

        // The names after the hole move up into it, each that may, so that
        // no search stops at the hole before the name it looks for.
        const size_t mask = m_slots.size() - 1;
        for ( size_t i = (hole + 1) & mask; m_slots[i].key; i = (i + 1) & mask )
        {
            // A name may fill the hole unless its own slot lies after the
            // hole, up to where the name is now.
            if ( ((i - Home(m_slots[i].hash)) & mask) >= ((i - hole) & mask) )
            {
                m_slots[hole] = std::move(m_slots[i]);
                m_slots[i] = Slot();
                hole = i;
            }
        }
    }

    size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // Calls visit(name, subkey) for each subkey, in no particular order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for ( const Slot& slot : m_slots )
        {
            if ( slot.key )
                visit(slot.name, static_cast<const Key&>(*slot.key));
        }
    }

private:
    // An empty slot has no key. Names are placed by linear probing from
    // the slot their hash's top bits pick.
    struct Slot
    {
        size_t hash = 0;
        std::u16string name;
        std::unique_ptr<Key> key;
    };

    static const unsigned hashBits = std::numeric_limits<size_t>::digits;

    size_t Home(size_t hash) const { return hash >> m_shift; }

    // Gives the slot that holds the name, or the empty one where it would go.
    size_t Locate(const std::u16string& name, size_t hash) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = Home(hash);
        while ( m_slots[i].key && !(m_slots[i].hash == hash && IsSameName(m_slots[i].name, name)) )
            i = (i + 1) & mask;
        return i;
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        --m_shift;
        m_slots.resize(old.empty() ? 2 : 2 * old.size());
        const size_t mask = m_slots.size() - 1;
        for ( Slot& slot : old )
        {
            if ( !slot.key )
                continue;
            size_t i = Home(slot.hash);
            while ( m_slots[i].key )
                i = (i + 1) & mask;
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    // The table has 2^(hashBits - m_shift) slots, a power of two; an empty
    // table has none.
    unsigned m_shift = hashBits;
};

#endif
