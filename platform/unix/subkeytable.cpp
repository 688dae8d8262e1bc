// The table of subkeys is open addressing with linear probing, at most
// half full, so that a search mostly reads one slot.
#include "platform/unix/subkeytable.h"

#include <utility>

#include "platform/unix/regtree.h"

SubkeyTable::SubkeyTable() = default;
SubkeyTable::~SubkeyTable() = default;

SubkeyTable::SubkeyTable(SubkeyTable&& other) noexcept
{
    *this = std::move(other);
}

// The table moved from is left empty, as a standard container is.
SubkeyTable& SubkeyTable::operator=(SubkeyTable&& other) noexcept
{
    m_slots = std::move(other.m_slots);
    m_count = other.m_count;
    m_shift = other.m_shift;
    other.m_slots.clear();
    other.m_count = 0;
    other.m_shift = hashBits;
    return *this;
}

size_t SubkeyTable::Locate(const std::u16string& name, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(hash);
    while ( m_slots[i].key && !(m_slots[i].hash == hash && IsSameName(m_slots[i].name, name)) )
        i = (i + 1) & mask;
    return i;
}

const RegistryNode* SubkeyTable::Find(const std::u16string& name) const
{
    if ( m_count == 0 )
        return nullptr;
    return m_slots[Locate(name, NameHash()(name))].key.get();
}

RegistryNode* SubkeyTable::Find(const std::u16string& name)
{
    return const_cast<RegistryNode*>(static_cast<const SubkeyTable&>(*this).Find(name));
}

RegistryNode& SubkeyTable::Add(const std::u16string& name)
{
    const size_t hash = NameHash()(name);
    size_t i = 0;
    if ( m_count > 0 )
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
    slot.key.reset(new RegistryNode);
    ++m_count;
    return *slot.key;
}

void SubkeyTable::Grow()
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

void SubkeyTable::Remove(const std::u16string& name)
{
    if ( m_count == 0 )
        return;
    size_t hole = Locate(name, NameHash()(name));
    if ( !m_slots[hole].key )
        return;
    m_slots[hole] = Slot();
    --m_count;

    // The names after the hole move up into it, each that may, so that no
    // search stops at the hole before the name it looks for.
    const size_t mask = m_slots.size() - 1;
    for ( size_t i = (hole + 1) & mask; m_slots[i].key; i = (i + 1) & mask )
    {
        // A name may fill the hole unless its own slot lies after the hole,
        // up to where the name is now.
        if ( ((i - Home(m_slots[i].hash)) & mask) >= ((i - hole) & mask) )
        {
            m_slots[hole] = std::move(m_slots[i]);
            m_slots[i] = Slot();
            hole = i;
        }
    }
}
