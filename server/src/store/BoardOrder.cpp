/*
 * Keeps keys sorted across blocks of fixed capacity, with a parallel array saying how many keys of
 * each block are in use. Insert, erase and countBefore pick a block by binary search and then
 * search inside it. Blocks and counts must change together, and no block may stay empty, because
 * the binary search reads the last key of each block it probes.
 */
#include "store/BoardOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace trailmark {

namespace {
// Blocks are filled to this on a rebuild, leaving room for rises before the first split.
constexpr std::uint32_t filledKeys = BoardOrder::blockKeys / 8 * 7;
} // namespace

void BoardOrder::assign(std::vector<Key> keys) {
    std::sort(keys.begin(), keys.end(), before);
    blocks_.clear();
    counts_.clear();
    size_ = keys.size();
    blocks_.reserve(keys.size() / filledKeys + 1);
    counts_.reserve(keys.size() / filledKeys + 1);
    // At 896 keys a block, 2000 keys become blocks of 896, 896 and 208.
    for (std::size_t from = 0; from < keys.size(); from += filledKeys) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(filledKeys, keys.size() - from));
        blocks_.emplace_back();
        std::copy_n(keys.begin() + static_cast<std::ptrdiff_t>(from), count, blocks_.back().keys.get());
        counts_.push_back(count);
    }
}

std::size_t BoardOrder::blockFor(const Key& key) const {
    std::size_t low = 0, high = blocks_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (before(end(middle)[-1], key))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void BoardOrder::insert(const Key& key) {
    ++size_;
    if (blocks_.empty()) {
        blocks_.emplace_back();
        blocks_[0].keys[0] = key;
        counts_.push_back(1);
        return;
    }
    // After every key already there: the last block takes keys beyond all others.
    std::size_t block = std::min(blockFor(key), blocks_.size() - 1);
    if (counts_[block] == blockKeys) {
        // Split in halves; the key then goes into the half it belongs to.
        Block upper;
        const std::uint32_t half = blockKeys / 2;
        // Copied while the count is still full, since end() is worked out from it; the choice of
        // half below needs the reduced count instead.
        std::copy(begin(block) + half, end(block), upper.keys.get());
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(upper));
        counts_.insert(counts_.begin() + static_cast<std::ptrdiff_t>(block) + 1, blockKeys - half);
        counts_[block] = half;
        if (before(end(block)[-1], key)) ++block;
    }
    // upper_bound places the key after its equals. The block holds fewer than 1024 keys by now, so
    // shifting by one slot fits.
    Key* at = std::upper_bound(begin(block), end(block), key, before);
    std::memmove(at + 1, at, static_cast<std::size_t>(end(block) - at) * sizeof(Key));
    *at = key;
    ++counts_[block];
}

bool BoardOrder::erase(const Key& key) {
    const std::size_t block = blockFor(key);
    if (block == blocks_.size()) return false;
    Key* at = std::lower_bound(begin(block), end(block), key, before);
    // lower_bound gives the first key not before `key`, so the two are equal exactly when `key` is
    // not before it either.
    if (at == end(block) || before(key, *at)) return false;
    std::memmove(at, at + 1, static_cast<std::size_t>(end(block) - at - 1) * sizeof(Key));
    --size_;
    if (--counts_[block] == 0) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
        counts_.erase(counts_.begin() + static_cast<std::ptrdiff_t>(block));
    }
    return true;
}

std::size_t BoardOrder::countBefore(const Key& key) const {
    const std::size_t block = blockFor(key);
    // With counts 896, 896 and 208, a key at index 10 of the third block has 1792 + 10 = 1802
    // ahead of it.
    const std::size_t ahead =
        std::accumulate(counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(block), std::size_t{0});
    if (block == blocks_.size()) return ahead;
    return ahead + static_cast<std::size_t>(std::lower_bound(begin(block), end(block), key, before) - begin(block));
}

// Each block counts at full capacity, however few keys it holds.
std::size_t BoardOrder::bytes() const {
    return blocks_.capacity() * sizeof(Block) + counts_.capacity() * sizeof(std::uint32_t) +
           blocks_.size() * blockKeys * sizeof(Key);
}

} // namespace trailmark
