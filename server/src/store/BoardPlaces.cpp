#include "store/BoardPlaces.h"

#include <cassert>

namespace trailmark {

std::size_t BoardPlaces::home(std::int64_t id) const {
    // A multiplicative hash mapped onto any table size (not only powers of two).
    const std::uint64_t hash = static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * slots_.size()) >> 64);
}

const BoardOrder::Key* BoardPlaces::find(std::int64_t id) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t at = home(id);; at = at + 1 == slots_.size() ? 0 : at + 1) {
        if (slots_[at].id == id) return &slots_[at].key;
        if (slots_[at].id == 0) return nullptr;
    }
}

void BoardPlaces::reserve(std::size_t count) {
    const std::size_t needed = count + count / 3 + 1;
    if (needed > slots_.size()) rehash(needed);
}

void BoardPlaces::rehash(std::size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    size_ = 0;
    for (const auto& slot : old) {
        if (slot.id != 0) set(slot.id, slot.key);
    }
}

void BoardPlaces::set(std::int64_t id, const BoardOrder::Key& key) {
    assert(id > 0);
    if ((size_ + 1) * 5 > slots_.size() * 4) rehash(slots_.size() < 8 ? 16 : slots_.size() * 2);
    for (std::size_t at = home(id);; at = at + 1 == slots_.size() ? 0 : at + 1) {
        if (slots_[at].id == id) {
            slots_[at].key = key;
            return;
        }
        if (slots_[at].id == 0) {
            slots_[at] = {id, key};
            ++size_;
            return;
        }
    }
}

void BoardPlaces::erase(std::int64_t id) {
    if (slots_.empty()) return;
    std::size_t at = home(id);
    while (slots_[at].id != id) {
        if (slots_[at].id == 0) return;
        at = at + 1 == slots_.size() ? 0 : at + 1;
    }
    // Backward shift: later entries of the probe run move up into the hole, so
    // look-ups never need markers for removed entries.
    std::size_t hole = at;
    for (std::size_t next = at + 1 == slots_.size() ? 0 : at + 1; slots_[next].id != 0;
         next = next + 1 == slots_.size() ? 0 : next + 1) {
        const std::size_t wanted = home(slots_[next].id);
        // May the entry at `next` move to `hole`? Only if its home is not within (hole, next].
        const bool homeBetween = hole <= next ? (wanted > hole && wanted <= next) : (wanted > hole || wanted <= next);
        if (homeBetween) continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = Slot{};
    --size_;
}

} // namespace trailmark
