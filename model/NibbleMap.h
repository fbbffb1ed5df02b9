#pragma once
// A map from a fixed-size key to a value, kept as a 16-way trie in which each level
// takes one 4-bit group (nibble) of the key's bytes: no hashing, no comparisons, and
// every lookup visits exactly 2 * sizeof(Key) nodes. Values are copied and freed
// through two virtual operations.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename Key, typename Value>
class NibbleMap {
    static_assert(std::is_trivially_copyable_v<Key>, "a key is read as its bytes");

public:
    static constexpr int kLevels = 2 * static_cast<int>(sizeof(Key));

    struct Node {
        Node* parent = nullptr;
        std::uint32_t indexInParent = 0;
        std::uint32_t childMask = 0;
        Node* children[16] = {};
        Value* value = nullptr;

        Node() = default;
        // Clears this node's slot and bit in its parent.
        void Unlink() {
            if (!parent) return;
            parent->children[indexInParent] = nullptr;
            parent->childMask &= ~(1u << indexInParent);
        }
    };

    explicit NibbleMap(bool mostSignificantFirst = true) : m_mostSignificantFirst(mostSignificantFirst) {}
    NibbleMap(const NibbleMap& other) : m_mostSignificantFirst(other.m_mostSignificantFirst) { CopyFrom(other); }
    // Keeps this map's own nibble order.
    NibbleMap& operator=(const NibbleMap& other) {
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }
    // A subclass that overrides FreeValue must call RemoveAll in its own destructor:
    // by the time this one runs, the override is gone.
    virtual ~NibbleMap() { RemoveAll(); }

    // Stores a copy of value under key, freeing a value already there.
    bool SetAt(const Key& key, const Value& value) {
        Node* leaf = FindNode(key, true);
        if (leaf->value) {
            FreeValue(leaf->value);
            leaf->value = nullptr;
        }
        leaf->value = NewValue(value);
        return true;
    }

    // Stores a copy only when key holds no value yet.
    bool SetIfAbsent(const Key& key, const Value& value) {
        Node* leaf = FindNode(key, true);
        if (leaf->value) return false;
        leaf->value = NewValue(value);
        return true;
    }

    bool Lookup(const Key& key, Value& value) const {
        const Value* found = LookupPtr(key);
        if (!found) return false;
        value = *found;
        return true;
    }

    Value* LookupPtr(const Key& key) const {
        Node* leaf = const_cast<NibbleMap*>(this)->FindNode(key, false);
        return leaf ? leaf->value : nullptr;
    }

    // Removes the key's leaf with every ancestor it leaves without children.
    bool RemoveKey(const Key& key) {
        Node* leaf = FindNode(key, false);
        if (!leaf) return false;
        // A leaf without a value (left by a failed allocation) counts as absent.
        const bool present = leaf->value != nullptr;
        FreeBranch(leaf);
        return present;
    }

    void RemoveAll() {
        // Free every node bottom-up; unlike repeated FirstLeaf this also clears paths
        // that a failed allocation left without a leaf.
        Node* node = m_root;
        while (node) {
            if (node->childMask) {
                node = node->children[std::countr_zero(node->childMask)];
                continue;
            }
            Node* parent = node->parent;
            FreeNode(node);
            node = parent;
        }
        m_root = nullptr;
        m_count = 0;
    }

    // The leaf with the smallest path below node (at level), or null.
    Node* FirstLeaf(Node* node, int level) const {
        while (node && level < kLevels) {
            if (!node->childMask) return nullptr;
            node = node->children[std::countr_zero(node->childMask)];
            ++level;
        }
        return node;
    }

    // Merges every entry of other into this map, mirroring other's trie node by node.
    bool CopyFrom(const NibbleMap& other) {
        if (m_root == other.m_root) return true;  // both empty, or the same map
        if (!other.m_root) return true;
        // Mirrored paths would mean other keys in a map of the other nibble order.
        if (other.m_mostSignificantFirst != m_mostSignificantFirst) return CopyEntriesFrom(other);
        if (!m_root) m_root = NewNode(nullptr, 0);
        const Node* source = other.m_root;
        Node* mirror = m_root;
        int depth = 0;
        std::uint32_t slot = 0;
        for (;;) {
            if (depth < kLevels) {
                const std::uint32_t rest = slot < 16 ? source->childMask & ~((1u << slot) - 1) : 0;
                if (rest) {
                    const std::uint32_t i = static_cast<std::uint32_t>(std::countr_zero(rest));
                    Node* child = mirror->children[i] ? mirror->children[i] : NewNode(mirror, i);
                    source = source->children[i];
                    mirror = child;
                    ++depth;
                    slot = 0;
                    continue;
                }
            } else if (source->value && source->value != mirror->value) {
                if (mirror->value) {
                    FreeValue(mirror->value);
                    mirror->value = nullptr;
                }
                mirror->value = NewValue(*source->value);
            }
            if (depth == 0) return true;
            slot = source->indexInParent + 1;
            source = source->parent;
            mirror = mirror->parent;
            --depth;
        }
    }

    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    Node* GetRoot() const { return m_root; }
    bool IsMostSignificantFirst() const { return m_mostSignificantFirst; }

protected:
    // Lowers the count and frees a value that NewValue made.
    virtual void FreeValue(Value* value) {
        --m_count;
        delete value;
    }
    // Raises the count and returns a new heap copy of the value.
    virtual Value* NewValue(const Value& value) {
        Value* copy = new Value(value);
        ++m_count;
        return copy;
    }

    // The leaf of key, or null when the path breaks (never null with create).
    Node* FindNode(const Key& key, bool create) {
        if (create && !m_root) m_root = NewNode(nullptr, 0);
        std::uint8_t bytes[sizeof(Key)];
        KeyBytes(key, bytes);
        Node* node = m_root;
        for (int level = 0; level < kLevels && node; ++level) {
            const std::uint32_t i = Nibble(bytes, level);
            Node* child = node->children[i];
            if (!child && create) child = NewNode(node, i);
            node = child;
        }
        return node;
    }

    Node* NewNode(Node* parent, std::uint32_t index) {
        Node* node = new Node;
        node->parent = parent;
        node->indexInParent = index;
        if (parent) {
            parent->children[index] = node;
            parent->childMask |= 1u << index;
        }
        return node;
    }

    void FreeNode(Node* node) {
        if (node->value) {
            FreeValue(node->value);
            node->value = nullptr;
        }
        if (node == m_root) m_root = nullptr;
        node->Unlink();
        delete node;
    }

    // Frees node and then every ancestor left without children, up to the root.
    void FreeBranch(Node* node) {
        for (;;) {
            Node* parent = node->parent;
            FreeNode(node);
            if (!parent || parent->childMask != 0) return;
            node = parent;
        }
    }

    Node* m_root = nullptr;
    bool m_mostSignificantFirst;
    std::int32_t m_count = 0;

private:
    // CopyFrom between maps of different nibble order: entry by entry, keys rebuilt from paths.
    bool CopyEntriesFrom(const NibbleMap& other) {
        std::uint32_t path[kLevels] = {};
        const Node* node = other.m_root;
        int depth = 0;
        std::uint32_t slot = 0;
        for (;;) {
            if (depth < kLevels) {
                const std::uint32_t rest = slot < 16 ? node->childMask & ~((1u << slot) - 1) : 0;
                if (rest) {
                    path[depth] = static_cast<std::uint32_t>(std::countr_zero(rest));
                    node = node->children[path[depth]];
                    ++depth;
                    slot = 0;
                    continue;
                }
            } else if (node->value) {
                std::uint8_t bytes[sizeof(Key)] = {};
                for (int level = 0; level < kLevels; ++level) {
                    const int b = other.m_mostSignificantFirst ? kLevels - 1 - level : level;
                    bytes[b / 2] |= static_cast<std::uint8_t>(b % 2 == 0 ? path[level] : path[level] << 4);
                }
                SetAt(KeyFromBytes(bytes), *node->value);
            }
            if (depth == 0) return true;
            slot = node->indexInParent + 1;
            node = node->parent;
            --depth;
        }
    }

    static Key KeyFromBytes(const std::uint8_t* bytes) {
        if constexpr (std::is_integral_v<Key>) {
            using U = std::make_unsigned_t<Key>;
            U v = 0;
            for (size_t b = sizeof(Key); b-- > 0;) v = static_cast<U>((v << 8) | bytes[b]);
            return static_cast<Key>(v);
        } else {
            std::array<std::uint8_t, sizeof(Key)> raw;
            std::memcpy(raw.data(), bytes, sizeof(Key));
            return std::bit_cast<Key>(raw);
        }
    }

    // The key's bytes in memory order, integers little-endian on every host.
    static void KeyBytes(const Key& key, std::uint8_t* bytes) {
        if constexpr (std::is_integral_v<Key>) {
            using U = std::make_unsigned_t<Key>;
            U v = static_cast<U>(key);
            for (size_t b = 0; b < sizeof(Key); ++b) {
                bytes[b] = static_cast<std::uint8_t>(v & 0xFF);
                if constexpr (sizeof(Key) > 1) v = static_cast<U>(v >> 8);
            }
        } else {
            std::memcpy(bytes, &key, sizeof(Key));
        }
    }

    // Nibble number b is the low nibble of byte b/2 when b is even, the high one when odd.
    std::uint32_t Nibble(const std::uint8_t* bytes, int level) const {
        const int b = m_mostSignificantFirst ? kLevels - 1 - level : level;
        const std::uint8_t byte = bytes[b / 2];
        return (b % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
    }
};
