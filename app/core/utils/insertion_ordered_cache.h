#pragma once

#include <QHash>
#include <QList>
#include <optional>

namespace zarn {

// A small in-memory cache that forgets its oldest inserted entry once it holds `capacity` entries.
// Replacing the value of a key already held keeps the key's place and evicts nothing.
template <typename K, typename V>
class InsertionOrderedCache {
public:
    explicit InsertionOrderedCache(int capacity) : m_capacity(capacity) {}

    bool contains(const K& key) const { return m_values.contains(key); }
    std::optional<V> get(const K& key) const
    {
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? std::nullopt : std::optional<V>(*it);
    }
    int size() const { return int(m_order.size()); }
    int capacity() const { return m_capacity; }
    const QList<K>& keys() const { return m_order; }

    // Returns true when the oldest entry was evicted to make room.
    bool insert(const K& key, V value)
    {
        if (m_values.contains(key)) {
            m_values.insert(key, std::move(value));
            return false;
        }
        bool evicted = false;
        if (m_order.size() >= m_capacity && !m_order.isEmpty()) {
            m_values.remove(m_order.takeFirst());
            evicted = true;
        }
        m_order.append(key);
        m_values.insert(key, std::move(value));
        return evicted;
    }

    void clear()
    {
        m_order.clear();
        m_values.clear();
    }

private:
    int m_capacity;
    QList<K> m_order;
    QHash<K, V> m_values;
};

}  // namespace zarn
