// The message number rule on any text without a dot, as a file name gives it.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "netmail/number_rule.h"

using namespace novra;

namespace {

constexpr int64_t kPassedOver = std::numeric_limits<int64_t>::min();  // a type mark the value does not fit

// The value, or kPassedOver.
int64_t outcome(std::string_view text) {
  const std::optional<int64_t> n = message_number_value(text);
  if (!n) return kPassedOver;
  check(*n >= -kNumberCeiling && *n <= kNumberCeiling,
        "the value " + std::to_string(*n) + " passes the ceiling");
  return *n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  if (text.find('.') != std::string::npos) return 0;
  const int64_t value = outcome(text);

  // Plain decimal digits read as themselves, whatever their count of bits.
  if (!text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos) {
    check(value == std::stoll(text), "digits [" + text + "] gave " + std::to_string(value));
  }
  // Blanks before a number are passed over, and reading stops at a byte that fits no number.
  check(outcome(" " + text) == value, "a leading blank changed [" + text + "]");
  check(outcome(text + "Z") == value, "a byte after the number changed [" + text + "]");
  return 0;
}
