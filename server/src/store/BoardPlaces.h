#pragma once

#include "store/BoardOrder.h"

#include <cstdint>
#include <vector>

namespace trailmark {

// Where each ranked player of one board stands (account id -> best and reach
// order): one flat table with open addressing and linear probing, 24 bytes a
// slot at most four fifths full, where a node-based map would allocate a node
// of about three times that for every player. Ids are positive.
class BoardPlaces {
public:
    // The place of `id`, or nullptr.
    const BoardOrder::Key* find(std::int64_t id) const;
    void set(std::int64_t id, const BoardOrder::Key& key);
    void erase(std::int64_t id);
    // Room for `count` players without growing.
    void reserve(std::size_t count);
    std::size_t size() const { return size_; }
    std::size_t bytes() const { return slots_.capacity() * sizeof(Slot); }

private:
    struct Slot {
        std::int64_t id = 0; // 0: free
        BoardOrder::Key key;
    };
    std::size_t home(std::int64_t id) const;
    void rehash(std::size_t slots);

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace trailmark
