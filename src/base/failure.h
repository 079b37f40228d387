// The one way a numbered failure leaves a step: thrown, caught only by the run's error trap.
#pragma once

#include <cstdint>

namespace novra {

/// A failure with its number. `location`, when not negative, is the stage to report instead of
/// the stage the run was in (the line routines always report stage 2).
struct Failure {
  int16_t number;
  int16_t location = -1;
};

[[noreturn]] inline void raise_failure(int16_t number, int16_t location = -1) {
  throw Failure{number, location};
}

// Failure numbers the program raises.
inline constexpr int16_t kBadPosition = 5;      // text position or count out of range
inline constexpr int16_t kOverflow = 6;         // a number does not fit 16 bits
inline constexpr int16_t kTypeMismatch = 13;    // "%" or "&" type mark the value does not fit
inline constexpr int16_t kOutOfTextSpace = 14;  // a text would grow past 32,767 bytes
inline constexpr int16_t kWriteFault = 25;      // critical error: write fault
inline constexpr int16_t kFileNotFound = 53;    // only for NOVRA.CFG
inline constexpr int16_t kDeviceIoError = 57;   // critical error: any other kind
inline constexpr int16_t kInputPastEnd = 62;    // NOVRA.CFG holds no item
inline constexpr int16_t kPermissionDenied = 70;  // critical error: write-protected medium
inline constexpr int16_t kPathAccessError = 75;

}  // namespace novra
