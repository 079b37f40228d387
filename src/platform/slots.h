// A table of the system's open handles, so that the seam can give small numbers for them: a
// number is a slot, and a slot freed is taken again by the next one opened.
#pragma once

#include <cstddef>
#include <vector>

namespace novra {

/// Slots holding a pointer-like handle; nullptr marks a free slot.
template <typename T>
class Slots {
 public:
  /// The number of the slot the handle now has.
  int take(T handle) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i] == nullptr) {
        slots_[i] = handle;
        return static_cast<int>(i);
      }
    }
    slots_.push_back(handle);
    return static_cast<int>(slots_.size() - 1);
  }
  /// The handle in a slot; nullptr for a number that holds none.
  T at(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return nullptr;
    return slots_[static_cast<std::size_t>(slot)];
  }
  /// Frees the slot and gives back what it held (nullptr when it held nothing).
  T release(int slot) {
    const T handle = at(slot);
    if (handle != nullptr) slots_[static_cast<std::size_t>(slot)] = nullptr;
    return handle;
  }
  /// Every handle held, for closing them all at the end.
  template <typename Close>
  void close_all(Close close) {
    for (T& handle : slots_) {
      if (handle != nullptr) close(handle);
      handle = nullptr;
    }
  }

 private:
  std::vector<T> slots_;
};

}  // namespace novra
