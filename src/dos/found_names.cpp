// Open addressing with linear probing over 16-byte keys.
#include "dos/found_names.h"

#include <cstring>

namespace novra {
namespace {

// A removed name leaves a mark that keeps later probes going.
constexpr uint64_t kTombstone = ~uint64_t{0};

uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

}  // namespace

FoundNames::Key FoundNames::key_of(std::string_view name) {
  unsigned char bytes[12] = {};
  std::memcpy(bytes, name.data(), name.size());
  Key k;
  std::memcpy(&k.lo, bytes, 8);
  uint32_t tail = 0;
  std::memcpy(&tail, bytes + 8, 4);
  // The length (1..12) in the top byte keeps every real key's high word nonzero.
  k.hi = tail | (uint64_t{name.size()} << 56);
  return k;
}

std::size_t FoundNames::slot_of(const Key& key) const {
  return mix(key.lo ^ mix(key.hi)) & (slots_.size() - 1);
}

bool FoundNames::insert(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  if ((used_ + 1) * 4 > slots_.size() * 3) grow();
  const Key key = key_of(name);
  std::size_t i = slot_of(key);
  std::size_t free_slot = slots_.size();
  for (;; i = (i + 1) & (slots_.size() - 1)) {
    const Key& at = slots_[i];
    if (at.hi == 0) break;
    if (at == key) return false;
    if (at.hi == kTombstone && free_slot == slots_.size()) free_slot = i;
  }
  if (free_slot == slots_.size()) {
    free_slot = i;
    ++used_;
  }
  slots_[free_slot] = key;
  ++count_;
  return true;
}

void FoundNames::erase(std::string_view name) {
  if (slots_.empty() || name.empty() || name.size() > 12) return;
  const Key key = key_of(name);
  for (std::size_t i = slot_of(key); slots_[i].hi != 0; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i] == key) {
      slots_[i] = Key{0, kTombstone};
      --count_;
      return;
    }
  }
}

void FoundNames::clear() {
  slots_.clear();
  count_ = 0;
  used_ = 0;
}

void FoundNames::grow() {
  std::vector<Key> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : (count_ * 4 > old.size() ? old.size() * 2 : old.size()), Key{});
  used_ = 0;
  count_ = 0;
  for (const Key& k : old) {
    if (k.hi == 0 || k.hi == kTombstone) continue;
    std::size_t i = slot_of(k);
    while (slots_[i].hi != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = k;
    ++used_;
    ++count_;
  }
}

}  // namespace novra
