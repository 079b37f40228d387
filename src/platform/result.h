// What a platform call gives: its value, or the error that came instead, in terms free of any
// one operating system.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <utility>

namespace novra {

/// What went wrong in one platform call.
enum class SysErr : uint8_t {
  kNone,
  kNoEntry,        // the name does not exist
  kNotFolder,      // a part of the path is not a folder
  kNameTooLong,
  kLinkLoop,
  kTooManyOpen,    // per process or system wide
  kAccessDenied,
  kIsFolder,
  kReadOnlyFs,     // the medium is write-protected
  kIo,             // the device failed
  kNoSpace,        // disk full or quota exceeded
  kTooLarge,       // the file would pass the largest size allowed
  kInterrupted,    // a signal came; the call may be made again
  kBadHandle,
  kLocked,         // another program holds a lock or a lease on the file
  kNoDevice,       // nothing that opens stands behind the name: a socket, a device without driver
  kExists,         // the name to be made exists already
  kOther,
};

/// A value, or the error that came instead of it (never kNone).
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a result
  Result(SysErr err) : err_(err) { assert(err != SysErr::kNone); }  // NOLINT: so is an error

  bool ok() const { return err_ == SysErr::kNone; }
  /// kNone when there is a value.
  SysErr err() const { return err_; }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

 private:
  std::optional<T> value_;
  SysErr err_ = SysErr::kNone;
};

/// The error of a call that gives no value.
inline SysErr error_of(SysErr err) { return err; }
template <typename T>
SysErr error_of(const Result<T>& r) {
  return r.err();
}

/// Makes a call again for as long as a signal interrupts it: an interrupted call is no answer.
template <typename Call>
auto unless_interrupted(Call call) {
  for (;;) {
    auto r = call();
    if (error_of(r) != SysErr::kInterrupted) return r;
  }
}

}  // namespace novra
