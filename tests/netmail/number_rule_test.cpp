// The message number rule.
#include "netmail/number_rule.h"

#include <gtest/gtest.h>


namespace novra {
namespace {

int outcome(const std::string& text) {
  const MessageNumber n = message_number_value(text);
  return n.failure != 0 ? -100000 - n.failure : n.value;  // a failure, told apart from any value
}
constexpr int kFails13 = -100013;
constexpr int kFails6 = -100006;

TEST(NumberRule, Table) {
  const struct {
    const char* text;
    int value;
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
      {"40000", kFails6},   {"-32769", kFails6},   {"&H8000", kFails6},
      {"1E5", kFails6},     {"99999999", kFails6}, {"1E99999", kFails6},
      {"40000&", kFails6},  {"40000%", kFails13},  {"1E2%", kFails13},
      {"1E2&", kFails13},   {"3000000000&", kFails13}, {"32767%", 32767},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace novra
