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
/// relative to the zone folder ("00fa0002.out", "00fa0002.pnt/00000005.out").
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

/// The bytes NOVRA writes into its flag: "PID\n", then "novra\n" or "novra STEP\n".
std::string busy_flag_text(uint32_t pid, const std::optional<MoveStep>& step);

}  // namespace novra
