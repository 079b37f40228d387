// Taking and splitting the command line.
#include "cmdline/command_line.h"

#include "dos/console.h"
#include "base/failure.h"
#include "base/text.h"

namespace novra {

// Joins the program's arguments into one upper-cased line and cuts it into tokens, passing
// everything through RunState. TAKE_CMD_LINE has to run before SPLIT_COMMAND_LINE, which uses up
// CMD_LINE and gathers the tokens in SWITCHES. HAS_SWITCH then searches that text.
void TAKE_CMD_LINE(RunState& s, const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 0; i < args.size(); ++i) {
    check_text_length(tail.size() + (i > 0 ? 1 : 0) + args[i].size());
    if (i > 0) tail += ' ';
    tail += args[i];
  }
  std::string_view rest = tail;
  const std::size_t first = rest.find_first_not_of(' ');
  rest = first == std::string_view::npos ? std::string_view{} : rest.substr(first);
  // The length 2 keeps the NUL in the search set; a plain literal would end at it.
  rest = rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2)));
  s.CMD_LINE = std::string(trim_blanks(upper_ascii(rest)));
}

void SPLIT_COMMAND_LINE(RunState& s) {
  for (;;) {
    if (s.CMD_LINE == " ") break;
    const std::size_t blank = instr(1, s.CMD_LINE, " ");
    if (blank == 0) raise_failure(kBadPosition);
    std::string token = s.CMD_LINE.substr(0, blank - 1);
    // The blank put back gives the last token an end to find, and leaves just " " when nothing
    // remains.
    s.CMD_LINE = cat({trim_blanks(std::string_view(s.CMD_LINE).substr(blank)), " "});

    const std::size_t slash = token.find('/');
    if (slash != std::string::npos) {
      // A switch such as "/H" has its slash at 0 and so empties the net: a bare node after it ends
      // the split.
      s.CURRENT_NET = token.substr(0, slash);
    } else if (s.CURRENT_NET.empty()) {
      write_plain_line(s.console, "Command line error");
      break;
    } else {
      token = cat({s.CURRENT_NET, "/", token});
    }
    s.SWITCHES = cat({s.SWITCHES, token, " "});
  }

  s.SWITCHES = std::string(trim_blanks(s.SWITCHES));
  // The last token stays out of the address arguments: "1/2 1/3 /H" gives "1/2" and "1/3".
  const std::size_t last_blank = s.SWITCHES.rfind(' ');
  s.ADDR_ARGS.clear();
  if (last_blank != std::string::npos) {
    std::size_t at = 0;
    while (at < last_blank) {
      const std::size_t end = s.SWITCHES.find(' ', at);
      s.ADDR_ARGS.push_back(s.SWITCHES.substr(at, end - at));
      at = end + 1;
    }
  }
  s.ADDR_COUNT = static_cast<int32_t>(s.ADDR_ARGS.size());
}

bool HAS_SWITCH(const RunState& s, std::string_view switch_text) {
  return s.SWITCHES.find(switch_text) != std::string::npos;
}

}  // namespace novra
