// The command line: the DOS command tail made from the arguments, split into the address
// arguments and the switches, and what the switches ask for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mail/action.h"

namespace novra {

/// What the command line selects and asks for.
struct Selection {
  /// The tokens taken, blank-separated, each bare node with its net before it. A switch counts
  /// as present when its text occurs anywhere in here, byte for byte: "/CRASH" makes "/C"
  /// present, "/XC" does not, and a bare node "H" taken as "275/H" makes "/H" present.
  std::string tail;
  /// Every token but the last, in order; the last is the switch token.
  std::vector<std::string> addresses;
  Action action = Action::kNone;
  bool attach_only = false;  // "/F"
  /// "/C" with "/H", or "/X" with either: the run ends at the first message it examines.
  bool conflicting = false;
};

/// The DOS command tail: the arguments joined by single blanks, cut at the first CR or NUL,
/// a-z upper-cased, leading and trailing blanks removed. None when the joined arguments pass
/// the 32,767-byte text limit.
std::optional<std::string> command_tail(const std::vector<std::string>& args);

struct SplitResult {
  enum class Status {
    kSplit,
    kOneWord,  // no blank: an empty tail or a single word; the usage screen comes at once
    kTooLong,  // the expanded tokens pass the text limit
  };
  Status status = Status::kSplit;
  Selection selection;
  /// A bare node came where no net stands before it ("Command line error"): it and every token
  /// after it were dropped, and stand here.
  std::vector<std::string> dropped;
  /// The switch token (the last one taken) as the command line wrote it: "C" for "275/C".
  std::string switch_token_written;
};

/// The switch token when it does not begin with "/" and no token before it does: a switch
/// written without its slash ("C", taken as the bare node "275/C") or an address in its place.
/// None when the switch token is a switch, or is an address after the switches (which
/// late_addresses names).
std::optional<std::string> switch_token_without_slash(const SplitResult& split);

/// Parts of the switch token (the last one, when it begins with "/") that are none of C, H, XC,
/// XH and F: "/C/Q" gives "Q". Such a part still counts by the substring rule ("CRASH" is "/C").
std::vector<std::string> unknown_switches(const Selection& selection);

/// The switches (/XC, /XH, /C, /H, /F) whose text occurs in `text`, which the substring rule
/// counts as given: "/CRASH" holds "/C", "275/H" holds "/H".
std::vector<std::string_view> switches_held(std::string_view text);

/// The switches of a conflict that the tail holds, as the operator wrote them: "/C" and "/H",
/// and "/XC", "/XH" or a "/X" of neither.
std::vector<std::string_view> conflicting_switches(std::string_view tail);

/// Address tokens (every token but the last that does not begin with "/") that hold a switch
/// text and so count as that switch too: a bare node "H" after 275/100 is "275/H", which is "/H".
std::vector<std::string> addresses_holding_switches(const Selection& selection);

/// Address tokens that came after a switch token: taken as the switch token, or dropped. Each
/// with whether it was dropped.
std::vector<std::pair<std::string, bool>> late_addresses(const SplitResult& split);

/// Splits a command tail at its blanks. A token without "/" is a bare node of the net of the
/// token before it; a token with "/" sets that net (the text before its first "/"). A token
/// "*@DOMAIN" (every node of a network) is neither: it is taken as it stands.
SplitResult split_command_line(std::string_view tail);

/// The switches a text spells, written with slashes as they are meant: "C" and "-C" give "/C",
/// "xc/xh" and "XCXH" give "/XC/XH", "CF" gives "/C/F". None when the text is anything else, or
/// switches that conflict.
std::optional<std::string> switches_written_as(std::string_view text);

/// The switches a part of the switch token that is none of them was likely meant as: switches
/// written together without their slashes ("CF" for "/C/F") or with their letters swapped ("CX"
/// for "/XC"); none when nothing is near.
std::optional<std::string> near_switches(std::string_view part);

/// Whether a switch text occurs in the tail.
bool has_switch(std::string_view tail, std::string_view switch_text);

}  // namespace novra
