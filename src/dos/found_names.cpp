// Open addressing with linear probing over 12-byte keys.
#include "dos/found_names.h"

#include <cstdint>
#include <cstring>

namespace novra {
namespace {

uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// Slots for `count` names at most 7/8 full.
std::size_t capacity_for(std::size_t count) { return count + count / 7 + 1; }

bool is_empty(const std::array<char, 12>& key) { return key[0] == '\0'; }

}  // namespace

FoundNames::Key FoundNames::key_of(std::string_view name) {
  Key k{};
  std::memcpy(k.data(), name.data(), name.size());
  return k;
}

std::size_t FoundNames::slot_of(const Key& key) const {
  uint64_t lo = 0;
  uint32_t hi = 0;
  std::memcpy(&lo, key.data(), 8);
  std::memcpy(&hi, key.data() + 8, 4);
  return static_cast<std::size_t>(mix(lo ^ mix(hi)) % slots_.size());
}

void FoundNames::reserve(std::size_t count) {
  if (capacity_for(count) > slots_.size()) rehash(capacity_for(count));
}

bool FoundNames::insert(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  if (slots_.empty() || (count_ + 1) > slots_.size() - slots_.size() / 8) {
    rehash(slots_.empty() ? 64 : slots_.size() * 2);
  }
  const Key key = key_of(name);
  for (std::size_t i = slot_of(key);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    if (is_empty(slots_[i])) {
      slots_[i] = key;
      ++count_;
      return true;
    }
    if (slots_[i] == key) return false;
  }
}

void FoundNames::clear() {
  slots_ = std::vector<Key>();
  count_ = 0;
}

void FoundNames::rehash(std::size_t capacity) {
  std::vector<Key> old = std::move(slots_);
  slots_.assign(capacity, Key{});
  for (const Key& k : old) {
    if (is_empty(k)) continue;
    std::size_t i = slot_of(k);
    while (!is_empty(slots_[i])) i = i + 1 == slots_.size() ? 0 : i + 1;
    slots_[i] = k;
  }
}

}  // namespace novra
