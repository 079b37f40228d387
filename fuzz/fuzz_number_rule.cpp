// The message number rule on any text without a dot, as a file name gives it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "fuzz_check.h"
#include "netmail/number_rule.h"

using namespace novra;

namespace {

// The value, or the failure as a negative number.
int outcome(std::string_view text) {
  const MessageNumber n = message_number_value(text);
  if (n.failure == 0) return n.value;
  check(n.failure == kOverflow || n.failure == kTypeMismatch,
        "the number rule failed with " + std::to_string(n.failure));
  check(n.value == 0, "a failure with a value");
  return -100000 - n.failure;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  if (text.find('.') != std::string::npos) return 0;
  const int value = outcome(text);

  // Plain decimal digits read as themselves, or overflow.
  if (!text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos) {
    const long plain = std::stol(text);
    check(value == (plain <= 32767 ? plain : -100000 - kOverflow), "digits [" + text + "] gave " + std::to_string(value));
  }
  // Blanks before a number are passed over, and reading stops at a byte that fits no number.
  check(outcome(" " + text) == value, "a leading blank changed [" + text + "]");
  check(outcome(text + "Z") == value, "a byte after the number changed [" + text + "]");
  return 0;
}
