// Busy flags (.bsy, .csy): a program that works with a node's files first makes the node's flag
// exclusively and removes it when done. binkd writes its process id and a LF into its flags
// ("16800\n"); CrashMail makes its .bsy empty. NOVRA writes its process id the same way, then a
// line that marks the flag as its own with the step of a move it is in, so that a later run
// that finds the flag of a killed predecessor knows what to finish.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

/// One step of a flavour change, as the flag records it before the step begins. Names are
/// names in the flag's own folder ("00fa0002.out" beside 00fa0002.bsy, "00000005.out" beside a
/// point's 00000005.bsy), never paths.
enum class StepKind : uint8_t {
  kMove,         // the source gets the target's name; no target existed
  kMergePacket,  // the source's messages are appended to the target packet, then the source goes
  kMergeFlow,    // the source's new lines are appended to the target flow file, then it goes
};

struct MoveStep {
  StepKind kind = StepKind::kMove;
  std::string source;
  std::string target;
  uint64_t target_length = 0;  // for a merge: the target's length before it
  bool operator==(const MoveStep&) const = default;
};

/// What a flag's bytes say about who made it.
struct BusyFlag {
  std::optional<uint32_t> pid;    // the first line's process id, when it is one
  bool ours = false;              // NOVRA's marker line follows it
  std::optional<MoveStep> step;   // the step NOVRA was in, when the marker names one
};
BusyFlag parse_busy_flag(std::string_view bytes);

/// Whether a step read from a flag can be one NOVRA recorded for the flag's node, whose names
/// begin with the hex words `high` and `low` (net and node; 0 and the point in a point folder):
/// both names are that node's own, with no folder part, both packets (for a move or a packet
/// merge) or both flow files (for a move or a flow merge), of two different flavours. Anything
/// else names files that are not the node's (a path, another node's name, one file twice) and
/// was written by someone else: a step of it is never taken.
bool step_fits_node(const MoveStep& step, uint16_t high, uint16_t low);

/// The bytes NOVRA writes into its flag: "PID\n", then "novra\n" or "novra STEP\n".
std::string busy_flag_text(uint32_t pid, const std::optional<MoveStep>& step);

}  // namespace novra
