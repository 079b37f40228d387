// Taking and splitting the command line.
#include "cli/command_line.h"

#include "base/text.h"

namespace novra {
namespace {

Action action_of(std::string_view tail) {
  const bool strip_crash = has_switch(tail, "/XC");
  const bool strip_hold = has_switch(tail, "/XH");
  // Both strips are tested before either alone, and strips before sets, so "/XC/H" yields
  // kStripCrash here while conflicting() flags the pair separately.
  if (strip_crash && strip_hold) return Action::kStripBoth;
  if (strip_crash) return Action::kStripCrash;
  if (strip_hold) return Action::kStripHold;
  if (has_switch(tail, "/H")) return Action::kHold;
  if (has_switch(tail, "/C")) return Action::kCrash;
  return Action::kNone;
}

bool conflicting(std::string_view tail) {
  const bool c = has_switch(tail, "/C");
  const bool h = has_switch(tail, "/H");
  // "/X" is also the start of "/XC" and "/XH", so "/XC/H" conflicts, but "/XC/XH" does not.
  const bool x = has_switch(tail, "/X");
  return (c && h) || (x && h) || (x && c);
}

}  // namespace

bool has_switch(std::string_view tail, std::string_view switch_text) {
  return tail.find(switch_text) != std::string_view::npos;
}

std::optional<std::string> command_tail(const std::vector<std::string>& args) {
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Measured before appending, so the joined text never passes the limit; the blank counts for
    // every argument but the first.
    if (joined.size() + (i > 0 ? 1 : 0) + args[i].size() > kMaxTextLength) return std::nullopt;
    if (i > 0) joined += ' ';
    joined += args[i];
  }
  std::string_view rest = joined;
  // The explicit length 2 keeps the NUL in the search set; a plain C string would end before it.
  // The cut precedes the trim, so blanks left in front of a CR go too.
  rest = rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2)));
  return std::string(trim_blanks(upper_ascii(rest)));
}

SplitResult split_command_line(std::string_view tail) {
  SplitResult result;
  if (tail.find(' ') == std::string_view::npos) {
    result.status = SplitResult::Status::kOneWord;
    return result;
  }
  std::vector<std::string> tokens;
  std::size_t taken_length = 0;  // the tokens joined with their blanks
  std::string net;
  std::string_view rest = tail;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    std::string token(rest.substr(0, blank));
    // Copied before a net is put in front, so the operator's own spelling survives.
    std::string written = token;
    rest = blank == std::string_view::npos ? std::string_view{} : trim_blanks(rest.substr(blank));
    if (const std::size_t slash = token.find('/'); slash != std::string::npos) {
      // A switch such as "/C" has nothing before its slash and so empties the net. In "275/100 101
      // /C 102", 101 becomes "275/101", but 102 finds no net and is dropped.
      net = token.substr(0, slash);
    } else if (token.starts_with("*@")) {
      // Every node of a network, an address whole: no node of the net before it.
    } else if (net.empty()) {
      result.dropped.push_back(token);
      for (std::string_view rest_tokens = rest; !rest_tokens.empty();) {
        const std::size_t next = rest_tokens.find(' ');
        result.dropped.emplace_back(rest_tokens.substr(0, next));
        rest_tokens = next == std::string_view::npos ? std::string_view{}
                                                     : trim_blanks(rest_tokens.substr(next));
      }
      break;
    } else {
      token = net + "/" + token;
    }
    // The limit applies to the expanded tokens, which can be longer than the input because each
    // bare node gains its net. Every token counts one blank, the last included.
    taken_length += token.size() + 1;
    if (token.size() > kMaxTextLength || taken_length > kMaxTextLength) {
      result.status = SplitResult::Status::kTooLong;
      return result;
    }
    tokens.push_back(std::move(token));
    result.switch_token_written = std::move(written);
  }

  Selection& s = result.selection;
  for (const std::string& token : tokens) {
    if (!s.tail.empty()) s.tail += ' ';
    s.tail += token;
  }
  // When the very first token is a bare node, nothing was taken, and end() - 1 on an empty vector
  // would be undefined.
  if (!tokens.empty()) s.addresses.assign(tokens.begin(), tokens.end() - 1);
  // Switches are looked for in the rebuilt tail, so "275/100 H" holds "/H" through "275/H", while
  // dropped tokens have no effect.
  s.action = action_of(s.tail);
  s.attach_only = has_switch(s.tail, "/F");
  s.conflicting = conflicting(s.tail);
  return result;
}

std::optional<std::string> switches_written_as(std::string_view text) {
  const std::string upper = upper_ascii(text);
  std::string_view rest = upper;
  if (rest.starts_with('-') || rest.starts_with('/')) rest.remove_prefix(1);
  std::string written;
  while (!rest.empty()) {
    // A slash is skipped only after a switch was found: "XC/XH" passes, but "//C" and "C/" end
    // with nothing found and give none.
    if (rest.starts_with('/') && !written.empty()) rest.remove_prefix(1);
    std::string_view found;
    for (const std::string_view known : {"XC", "XH", "C", "H", "F"}) {
      if (rest.starts_with(known)) {
        found = known;
        break;
      }
    }
    if (found.empty()) return std::nullopt;
    written.append("/").append(found);
    rest.remove_prefix(found.size());
  }
  // An empty text or a lone dash spells no switch, and "CH" would become the conflicting "/C/H".
  if (written.empty() || conflicting(written)) return std::nullopt;
  return written;
}

std::optional<std::string> near_switches(std::string_view part) {
  // The swapped pairs need their own test, because switches_written_as takes the C of "CX" and
  // then fails on the X.
  if (part == "CX") return "/XC";
  if (part == "HX") return "/XH";
  std::optional<std::string> together = switches_written_as(part);
  // One switch alone is a known part, never an unknown one.
  if (together && together->find('/', 1) == std::string::npos) return std::nullopt;
  return together;
}

// The views returned point at string literals, so they stay valid after `text` is gone.
std::vector<std::string_view> switches_held(std::string_view text) {
  std::vector<std::string_view> held;
  for (const std::string_view known : {"/XC", "/XH", "/C", "/H", "/F"}) {
    if (has_switch(text, known)) held.push_back(known);
  }
  return held;
}

std::vector<std::string_view> conflicting_switches(std::string_view tail) {
  std::vector<std::string_view> present;
  for (const std::string_view known : {"/C", "/H", "/XC", "/XH"}) {
    if (has_switch(tail, known)) present.push_back(known);
  }
  // A bare "/X" is named only when neither longer form is present, as both contain it: "/X/H"
  // gives "/H" and "/X".
  if (has_switch(tail, "/X") && !has_switch(tail, "/XC") && !has_switch(tail, "/XH")) {
    present.push_back("/X");
  }
  return present;
}

std::vector<std::string> addresses_holding_switches(const Selection& selection) {
  std::vector<std::string> holding;
  for (const std::string& token : selection.addresses) {
    if (!token.starts_with('/') && !switches_held(token).empty()) holding.push_back(token);
  }
  return holding;
}

std::vector<std::string> unknown_switches(const Selection& selection) {
  std::vector<std::string> unknown;
  const std::size_t last = selection.tail.rfind(' ');
  const std::string_view token =
      std::string_view(selection.tail).substr(last == std::string::npos ? 0 : last + 1);
  if (!token.starts_with('/')) return unknown;
  // The exit test comes after the part is checked, so the piece behind the last slash is examined
  // too; "/C/" reports an empty part.
  for (std::string_view rest = token.substr(1);;) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part != "C" && part != "H" && part != "XC" && part != "XH" && part != "F") {
      unknown.emplace_back(part);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return unknown;
}

std::optional<std::string> switch_token_without_slash(const SplitResult& split) {
  const std::string_view tail = split.selection.tail;
  const std::size_t last = tail.rfind(' ');
  if (last == std::string_view::npos) return std::nullopt;
  const std::string_view token = tail.substr(last + 1);
  // A " /" found before the last blank means an earlier token is a switch; npos is never below
  // `last`. For "275/100 275/C" no such token exists, so "275/C" is returned.
  if (token.starts_with('/') || tail.starts_with('/') || tail.find(" /") < last) {
    return std::nullopt;
  }
  return std::string(token);
}

std::vector<std::pair<std::string, bool>> late_addresses(const SplitResult& split) {
  std::vector<std::pair<std::string, bool>> late;
  // The flag carries over from the taken tokens to the dropped ones, so the tail must be walked
  // first. "275/100 /C 101" sets it at "/C" and then reports the dropped "101" with true.
  bool after_switch = false;
  const auto look = [&](std::string_view token, bool dropped) {
    if (token.starts_with('/')) {
      after_switch = true;
    } else if (after_switch) {
      late.emplace_back(std::string(token), dropped);
    }
  };
  std::string_view tail = split.selection.tail;
  while (!tail.empty()) {
    const std::size_t blank = tail.find(' ');
    look(tail.substr(0, blank), false);
    tail = blank == std::string_view::npos ? std::string_view{} : tail.substr(blank + 1);
  }
  for (const std::string& token : split.dropped) look(token, true);
  return late;
}

}  // namespace novra
