// The names a directory search has found so far, so that two entries whose names differ only in
// case (17.msg and 17.MSG on Linux) are found once, as DOS would see one name.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace novra {

/// A set of DOS short names (at most 12 bytes) in one flat table of 12-byte slots, at most 7/8
/// full: no allocation per name, one probe sequence per lookup. Sized once for the folder, it
/// takes about 14 to 17 bytes a name; it grows (doubling) only when more names come than it was
/// sized for.
class FoundNames {
 public:
  /// Room for `count` names without growing.
  void reserve(std::size_t count);
  /// Adds the name; false when it was there already. Longer names are never added.
  bool insert(std::string_view name);
  void clear();
  std::size_t size() const { return count_; }

 private:
  // The name's bytes, NUL-padded; all NUL only in an empty slot (a name is never empty and
  // holds no NUL).
  using Key = std::array<char, 12>;
  static Key key_of(std::string_view name);
  std::size_t slot_of(const Key& key) const;
  void rehash(std::size_t capacity);

  std::vector<Key> slots_;
  std::size_t count_ = 0;
};

}  // namespace novra
