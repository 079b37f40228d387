// The command line: any arguments (the input split at NUL bytes) through the taking, the split
// and what the switches ask for.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "fuzz_check.h"

using namespace novra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const std::optional<std::string> tail = command_tail(args);
  if (!tail) return 0;
  const std::string& taken = *tail;
  check(taken.find_first_of(std::string_view("\r\0", 2)) == std::string::npos,
        "the tail holds a CR or a NUL");
  check(taken.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos,
        "the tail holds a lower-case letter");
  check(taken.empty() || (taken.front() != ' ' && taken.back() != ' '), "the tail is not trimmed");
  const SplitResult split = split_command_line(taken);
  if (split.status == SplitResult::Status::kOneWord) {
    check(taken.find(' ') == std::string::npos, "a tail with a blank was one word");
    return 0;
  }
  if (split.status == SplitResult::Status::kTooLong) return 0;
  const Selection& s = split.selection;
  const std::string& sw = s.tail;
  check(sw.empty() || (sw.front() != ' ' && sw.back() != ' '), "the tokens are not trimmed");
  check(sw.find("  ") == std::string::npos, "the tokens hold two blanks in a row");
  std::string joined;
  for (const std::string& arg : s.addresses) {
    check(!arg.empty() && arg.find(' ') == std::string::npos, "an empty address or one with a blank");
    joined += arg + " ";
  }
  // Every token but the last is an address argument.
  check(sw.starts_with(joined) && sw.find(' ', joined.size()) == std::string::npos,
        "the addresses are not the tokens before the last");
  // Every accepted token holds a "/": an address (its own or its net's) or a switch; or it is
  // "*@DOMAIN", every node of one network, an address whole without a net.
  for (std::size_t at = 0; at < sw.size();) {
    const std::size_t end = std::min(sw.find(' ', at), sw.size());
    const std::string_view token = std::string_view(sw).substr(at, end - at);
    check(token.find('/') != std::string::npos || token.starts_with("*@"),
          "an accepted token without / that is no *@DOMAIN");
    at = end + 1;
  }

  const auto has = [&](std::string_view t) { return sw.find(t) != std::string::npos; };
  const bool conflict = (has("/C") && has("/H")) || (has("/X") && (has("/C") || has("/H")));
  check(s.conflicting == conflict, "the conflict does not follow the table");
  check(s.attach_only == has("/F"), "the attach switch is wrong");
  const Action want = has("/XC") && has("/XH") ? Action::kStripBoth
                      : has("/XC")             ? Action::kStripCrash
                      : has("/XH")             ? Action::kStripHold
                      : has("/H")              ? Action::kHold
                      : has("/C")              ? Action::kCrash
                                               : Action::kNone;
  check(s.action == want, "the action does not follow the switches");
  return 0;
}
