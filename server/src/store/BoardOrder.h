#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace trailmark {

// The bests of one board in board order (higher best first, then earlier
// reach), as a sorted sequence cut into blocks of at most `blockKeys` keys:
// 16 bytes a key and one allocation a block, where a balanced tree would take
// a node of several pointers and an allocation for every key. A rank is the
// sizes of the blocks before the key's block (one contiguous array of counts)
// plus its place in that block; an insert or erase moves at most one block's
// keys. Equal keys may be held more than once.
class BoardOrder {
public:
    struct Key {
        std::int64_t best = 0;
        std::int64_t seq = 0;
    };
    static constexpr std::uint32_t blockKeys = 1024;

    // Replaces the contents with `keys`, which need not be sorted.
    void assign(std::vector<Key> keys);
    void insert(const Key& key);
    // Removes one key equal to `key`; false when there is none.
    bool erase(const Key& key);
    // How many keys stand strictly before `key`.
    std::size_t countBefore(const Key& key) const;
    std::size_t size() const { return size_; }
    // Bytes held, for the benchmarks.
    std::size_t bytes() const;

    static bool before(const Key& a, const Key& b) { return a.best != b.best ? a.best > b.best : a.seq < b.seq; }

private:
    struct Block {
        std::unique_ptr<Key[]> keys{new Key[blockKeys]};
    };
    // The first block whose last key does not stand before `key` (blocks_.size() when none).
    std::size_t blockFor(const Key& key) const;
    Key* begin(std::size_t block) const { return blocks_[block].keys.get(); }
    Key* end(std::size_t block) const { return blocks_[block].keys.get() + counts_[block]; }

    std::vector<Block> blocks_;
    std::vector<std::uint32_t> counts_; // keys in each block, never 0
    std::size_t size_ = 0;
};

} // namespace trailmark
