// Matching a message's destination against the address arguments.
#pragma once

#include <string>
#include <string_view>

#include "run/run_state.h"

namespace novra {

/// The point text of the TOPT line at 1-based position `t` of the buffer: from the first blank
/// at or after it up to the first CR. Failure 5 when no CR follows or the CR comes first. With no
/// blank at all, the text after the letters "TOPT" up to the CR.
std::string topt_point(std::string_view buf, std::size_t t);

/// Whether one address argument selects the message with the given net, node and point texts
/// (point empty, or "." and the point text); the rules for ".0", ".ALL" and "/ALL".
bool argument_matches(std::string_view arg, std::string_view net, std::string_view node,
                      std::string_view point);

/// Runs the switch check, builds MSG_ADDRESS and, when an argument matches, the attribute
/// update. False when the switches conflict: "Switch conflict" has been printed, the message
/// file closed, and the run must end.
bool MATCH_ADDRESS(RunState& s);

}  // namespace novra
