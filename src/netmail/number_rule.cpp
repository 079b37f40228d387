// The message number rule. Values are worked out exactly from the digits, so that halves round
// to the even neighbour and no large exponent can overflow.
#include "netmail/number_rule.h"

#include <algorithm>
#include <string>

#include "base/text.h"

namespace novra {
namespace {

constexpr int64_t kInt32Min = -2147483648LL;
constexpr int64_t kInt32Max = 2147483647LL;

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  // Blanks and tabs between the characters of a number are ignored.
  char peek() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  char peek_after() {
    peek();
    std::size_t i = at_ + 1;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    return i < text_.size() ? text_[i] : '\0';
  }
  void next() { ++at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

int digit_value(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  return v < base ? v : -1;
}

// A magnitude, saturated well above every range that matters here.
struct Number {
  bool negative = false;
  bool has_exponent = false;
  bool huge = false;       // the magnitude passes 2^40
  int64_t whole = 0;       // the magnitude rounded half to even
  int64_t truncated = 0;   // for the range tests of the type marks
};

Number read_radix(Cursor& in, int base) {
  Number n;
  while (true) {
    const int v = digit_value(in.peek(), base);
    if (v < 0) break;
    in.next();
    if (!n.huge) {
      n.whole = n.whole * base + v;
      if (n.whole > kNumberCeiling) n.huge = true;
    }
  }
  n.truncated = n.whole;
  return n;
}

// digits x 10^exponent, rounded half to even.
Number decimal_value(const std::string& digits, long exponent) {
  Number n;
  const long integer_digits = static_cast<long>(digits.size()) + exponent;
  if (integer_digits > 13) {
    n.huge = true;
    return n;
  }
  int64_t whole = 0;
  for (long i = 0; i < integer_digits; ++i) {
    whole = whole * 10 + (i < static_cast<long>(digits.size()) ? digits[i] - '0' : 0);
  }
  // The fraction: the digits after the integer part (leading zeros when exponent is small).
  const long first_fraction = integer_digits < 0 ? 0 : integer_digits;
  const int leading_zeros = integer_digits < 0 ? 1 : 0;  // any number of them means below one half
  int first = -1;
  bool rest_nonzero = false;
  for (long i = first_fraction; i < static_cast<long>(digits.size()); ++i) {
    const int d = digits[i] - '0';
    if (first < 0 && !leading_zeros) {
      first = d;
    } else if (d != 0) {
      rest_nonzero = true;
    }
  }
  if (leading_zeros) {
    first = 0;
    rest_nonzero = rest_nonzero || digits.find_first_not_of('0') != std::string::npos;
  }
  n.truncated = whole;
  const bool up = first > 5 || (first == 5 && (rest_nonzero || whole % 2 == 1));
  n.whole = whole + (up ? 1 : 0);
  return n;
}

Number read_decimal(Cursor& in, bool& any) {
  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.next();
  }
  std::string digits;
  while (is_ascii_digit(in.peek())) {
    any = true;
    if (!digits.empty() || in.peek() != '0') digits += in.peek();  // leading zeros add nothing
    in.next();
  }
  long exponent = 0;
  bool has_exponent = false;
  const char e = in.peek();
  if (any && (e == 'E' || e == 'D' || e == 'e' || e == 'd')) {
    const char after = in.peek_after();
    const bool signed_exp = after == '+' || after == '-';
    if (is_ascii_digit(after) || signed_exp) {
      in.next();
      bool exp_negative = false;
      if (signed_exp) {
        exp_negative = in.peek() == '-';
        in.next();
      }
      while (is_ascii_digit(in.peek())) {
        has_exponent = true;
        if (exponent < 100000) exponent = exponent * 10 + (in.peek() - '0');
        in.next();
      }
      if (exp_negative) exponent = -exponent;
    }
  }
  Number n = digits.empty() ? Number{} : decimal_value(digits, exponent);
  n.negative = negative;
  n.has_exponent = has_exponent;
  return n;
}

}  // namespace

std::optional<int64_t> message_number_value(std::string_view text) {
  // Most names are plain decimal numbers: their value needs none of the rules below.
  if (!text.empty() && text.size() <= 4 &&
      text.find_first_not_of("0123456789") == std::string_view::npos) {
    int64_t value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    return value;
  }
  Cursor in(text);
  Number n;
  bool any = false;
  if (in.peek() == '&' && (in.peek_after() == 'H' || in.peek_after() == 'h')) {
    in.next();
    in.next();
    n = read_radix(in, 16);
    any = true;
  } else if (in.peek() == '&' && (in.peek_after() == 'O' || in.peek_after() == 'o')) {
    in.next();
    in.next();
    n = read_radix(in, 8);
    any = true;
  } else if (in.peek() == '&' && is_ascii_digit(in.peek_after())) {
    in.next();
    n = read_radix(in, 8);
    any = true;
  } else {
    n = read_decimal(in, any);
  }
  if (!any) return 0;

  const int64_t sign = n.negative ? -1 : 1;
  const int64_t truncated = sign * n.truncated;
  const char mark = in.peek();
  if (mark == '%') {
    const bool fits = !n.huge && !n.has_exponent && truncated >= -32768 && truncated <= 32767;
    if (!fits) return std::nullopt;
  } else if (mark == '&') {
    const bool fits = !n.huge && !n.has_exponent && truncated >= kInt32Min && truncated <= kInt32Max;
    if (!fits) return std::nullopt;
  }
  return sign * (n.huge ? kNumberCeiling : std::min(n.whole, kNumberCeiling));
}

}  // namespace novra
