// The names a directory search has found so far, so that two entries whose names differ only in
// case (17.msg and 17.MSG on Linux) are found once, as DOS would see one name.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace novra {

/// A set of DOS short names (at most 12 bytes) in one flat table: no allocation per name and one
/// probe sequence per lookup, however large the folder.
class FoundNames {
 public:
  /// Adds the name; false when it was there already. Longer names are never added.
  bool insert(std::string_view name);
  void erase(std::string_view name);
  void clear();
  std::size_t size() const { return count_; }

 private:
  struct Key {
    uint64_t lo = 0;  // bytes 0-7 of the name
    uint64_t hi = 0;  // bytes 8-11 and the length; 0 only in an empty slot
    bool operator==(const Key&) const = default;
  };
  static Key key_of(std::string_view name);
  std::size_t slot_of(const Key& key) const;
  void grow();

  std::vector<Key> slots_;
  std::size_t count_ = 0;
  std::size_t used_ = 0;  // names and tombstones
};

}  // namespace novra
