// The command line: any arguments (the input split at NUL bytes) through the taking, the split
// and the switch check.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/command_line.h"
#include "cmdline/switches.h"
#include "fuzz_check.h"
#include "base/failure.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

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
  MemoryFileSystem files;
  FakeConsole console;
  FakeClock clock;
  RunState s(Platform{console, clock, files});
  TAKE_CMD_LINE(s, args);
  const std::string taken = s.CMD_LINE;
  check(taken.find_first_of(std::string_view("\r\0", 2)) == std::string::npos,
        "CMD_LINE holds a CR or a NUL");
  check(taken.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos,
        "CMD_LINE holds a lower-case letter");
  check(taken.empty() || (taken.front() != ' ' && taken.back() != ' '), "CMD_LINE is not trimmed");
  try {
    SPLIT_COMMAND_LINE(s);
  } catch (const Failure& f) {
    check(f.number == kBadPosition && taken.find(' ') == std::string::npos,
          "the split raised " + std::to_string(f.number));
    check(console.out().empty(), "a rejected command line printed something");
    return 0;
  }
  check(console.out().empty() || console.out() == "Command line error\r\n",
        "the split printed [" + console.out() + "]");
  const std::string& sw = s.SWITCHES;
  check(sw.empty() || (sw.front() != ' ' && sw.back() != ' '), "SWITCHES is not trimmed");
  check(sw.find("  ") == std::string::npos, "SWITCHES holds two blanks in a row");
  check(s.ADDR_COUNT == static_cast<int32_t>(s.ADDR_ARGS.size()), "ADDR_COUNT is not the count");
  std::string joined;
  for (const std::string& arg : s.ADDR_ARGS) {
    check(!arg.empty() && arg.find(' ') == std::string::npos, "an empty address or one with a blank");
    joined += arg + " ";
  }
  // Every token but the last is an address argument.
  check(sw.starts_with(joined) && sw.find(' ', joined.size()) == std::string::npos,
        "ADDR_ARGS are not the tokens of SWITCHES before the last");
  // Every accepted token holds a "/": an address (its own or its net's) or a switch.
  for (std::size_t at = 0; at < sw.size();) {
    const std::size_t end = std::min(sw.find(' ', at), sw.size());
    check(sw.substr(at, end - at).find('/') != std::string::npos, "an accepted token without /");
    at = end + 1;
  }

  console.clear();
  CHECK_SWITCHES(s);
  const auto has = [&](std::string_view t) { return sw.find(t) != std::string::npos; };
  const bool conflict = (has("/C") && has("/H")) || (has("/X") && (has("/C") || has("/H")));
  check(s.SWITCH_CONFLICT == (conflict ? 1 : 0), "SWITCH_CONFLICT does not follow the table");
  const std::string notice = "\r\nProcessing file attach messages only\r\n\r\n";
  check(console.out() == (has("/F") ? notice : ""), "the file-attach notice is wrong");
  console.clear();
  CHECK_SWITCHES(s);
  check(console.out().empty(), "the file-attach notice came twice");
  return 0;
}
