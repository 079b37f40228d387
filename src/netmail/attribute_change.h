// Setting or stripping Crash and Hold in a message's attribute word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

/// What the operator asked for. Stripping comes first when it is asked for at all.
enum class Action : uint8_t {
  kNone,        // no action switch: nothing is changed
  kCrash,       // "/C": set Crash, clear Hold
  kHold,        // "/H": set Hold, clear Crash
  kStripCrash,  // "/XC"
  kStripHold,   // "/XH"
  kStripBoth,   // "/XC" and "/XH"
};

/// The attribute word to write back at offset 186, as stored (low byte, high byte), or none
/// when the message is left alone: Recd or Sent set, no FileAttached while only file attaches
/// are to change, or no action. Every other bit stays as read, and a bit that is already as
/// asked is "changed" all the same.
std::optional<std::string> change_attributes(std::string_view bytes, Action action,
                                             bool attach_only);

}  // namespace novra
