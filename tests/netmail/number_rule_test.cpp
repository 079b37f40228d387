// The message number rule.
#include "netmail/number_rule.h"

#include <gtest/gtest.h>


namespace novra {
namespace {

// Checks message_number_value through tables of text and expected value, with this constant
// standing for an empty result so that one integer column serves both. It cannot be mistaken for a
// parsed number: 1234567890123 already gives kNumberCeiling, so the constant lies well below
// -kNumberCeiling.
constexpr int64_t kPassedOver = -1'000'000'000'000'000;  // a type mark the value does not fit

int64_t outcome(const std::string& text) {
  return message_number_value(text).value_or(kPassedOver);
}

TEST(NumberRule, Table) {
  const struct {
    const char* text;
    // A type mark limits the value: "40000" gives 40000, but "40000%" is passed over, and so is
    // "1E2%", although 100 would fit.
    int64_t value;
  } cases[] = {
      {"17", 17},        {"00017", 17},      {"12ABC", 12},     {"ABC", 0},
      {"0", 0},          {"-5", -5},         {"+7", 7},         {"1E2", 100},
      {"1D2", 100},      {"&H1F", 31},       {"&O17", 15},      {"&17", 15},
      {"&18", 1},        {"&H", 0},          {"&X1", 0},        {"1 7", 17},
      {"1\t7", 17},      {" 42", 42},        {"32767", 32767},  {"-32768", -32768},
      {"25E-1", 2},      {"35E-1", 4},       {"251E-2", 3},     {"5E-1", 0},
      {"15E-1", 2},      {"1E-99999", 0},    {"1E", 1},         {"1E+", 1},
      {"E5", 0},         {"-", 0},           {"17!", 17},       {"17#", 17},
      {"17%", 17},       {"17&", 17},        {"1E2!", 100},     {"%", 0},
      {"40000%", kPassedOver},  {"1E2%", kPassedOver},  {"1E2&", kPassedOver},
      {"3000000000&", kPassedOver},  {"32767%", 32767},  {"-32768%", -32768},
  };
  // Halves round to the even neighbour: 25E-1 is 2.5 and gives 2, 35E-1 is 3.5 and gives 4.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.value) << c.text;
}

// Past 16 bits a number is as good as any: only its sign decides whether the file is examined.
TEST(NumberRule, ValuesPast16BitsAreValues) {
  const struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {"40000", 40000},       {"32768", 32768},        {"-32769", -32769},
      {"-40000", -40000},     {"&H8000", 32768},       {"&HFFFF", 65535},
      {"1E5", 100000},        {"99999999", 99999999},  {"40000&", 40000},
      {"1234567890123", kNumberCeiling},
      {"1E99999", kNumberCeiling},  {"-1E99999", -kNumberCeiling},
      {"&H1234567890AB", kNumberCeiling},
  };
  // Hex is not wrapped to a signed 16-bit value, so &HFFFF is 65535 and not -1, and huge exponents
  // stop at the ceiling of their sign.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace novra
