// Address matching. Addresses are compared as texts, never as numbers: 0250/10 is not 250/10.
#include "netmail/address_match.h"

#include "cmdline/switches.h"
#include "dos/console.h"
#include "netmail/attribute_update.h"
#include "netmail/header.h"
#include "base/text.h"

namespace novra {

std::string topt_point(std::string_view buf, std::size_t t) {
  const auto c = static_cast<long>(instr(t, buf, "\r"));
  const auto b = static_cast<long>(instr(t, buf, " "));
  // "\x01TOPT" is five bytes; a line with no blank anywhere after them still names its point.
  if (b == 0 && c != 0) return mid(buf, static_cast<long>(t) + 5, c - static_cast<long>(t) - 5);
  return mid(buf, b + 1, c - b - 1);
}

bool argument_matches(std::string_view arg, std::string_view net, std::string_view node,
                      std::string_view point) {
  std::string match_key = cat({net, "/", node, point});
  std::string_view arg_key = arg;
  if (const std::size_t p = instr(1, arg_key, ".0"); p != 0) arg_key = arg_key.substr(0, p - 1);
  if (const std::size_t p = instr(1, arg_key, ".ALL"); p != 0) {
    arg_key = arg_key.substr(0, p - 1);
    match_key = cat({net, "/", node});
  }
  if (instr(1, arg_key, "/ALL") != 0) match_key = cat({net, "/ALL"});
  return match_key == arg_key;
}

bool MATCH_ADDRESS(RunState& s) {
  CHECK_SWITCHES(s);
  if (s.SWITCH_CONFLICT == 1) {
    PRINT_LINE(s.console, "Switch conflict");
    s.message.reset();
    return false;
  }

  s.DEST_NET = std::to_string(get_signed16(s.HEADER_BUF, kDestNetOffset));
  s.DEST_NODE = std::to_string(get_signed16(s.HEADER_BUF, kDestNodeOffset));
  if (const std::size_t t = find_topt(s.HEADER_BUF); t != 0) {
    s.DEST_POINT = cat({".", topt_point(s.HEADER_BUF, t)});
  }
  s.MSG_ADDRESS = cat({s.DEST_NET, "/", s.DEST_NODE, s.DEST_POINT});
  if (s.DEST_POINT.empty()) s.MSG_ADDRESS = cat({s.MSG_ADDRESS, ".0"});

  // A first argument beginning with "*" selects every message, but only when there is an
  // argument at all.
  const int32_t count = s.ADDR_COUNT;
  for (int32_t i = 1; i <= count; ++i) {
    if (!s.SWITCHES.empty() && s.SWITCHES[0] == '*') {
      UPDATE_ATTRIBUTES(s);
      return true;
    }
    if (argument_matches(s.ADDR_ARGS[static_cast<std::size_t>(i - 1)], s.DEST_NET, s.DEST_NODE,
                         s.DEST_POINT)) {
      UPDATE_ATTRIBUTES(s);
      return true;
    }
  }
  return true;
}

}  // namespace novra
