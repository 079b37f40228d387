// A merge of one outbound file into another of the same node and kind: two packets (the
// target keeps its header, its final 0x0000 gives way to the source's messages and terminator,
// as CrashMail appends to an existing .out) or two flow files (the source's new lines after the
// target's). The same plan serves the look before a change and the completion of a merge a
// stopped run recorded with the target's length, so that both agree on where the source's
// bytes go and what they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace novra {

/// The target's bytes from `at` on (`replaced`: a packet's final 0x0000, nothing for a flow
/// file) give way to `appended`.
struct MergePlan {
  uint64_t at = 0;
  std::string appended;
  std::string_view replaced;
  /// The target's length before the merge: what it is cut back to.
  uint64_t target_length() const { return at + replaced.size(); }
  bool operator==(const MergePlan&) const = default;
};

/// Which of the two packets is not well-formed enough to merge.
enum class MergeRefusal : uint8_t { kTarget, kSource };

/// Both packets whole: each is walked (see PacketShape); the target named first when both fail.
std::variant<MergePlan, MergeRefusal> plan_packet_merge(std::string_view target,
                                                        std::string_view source);
/// A packet merge into a target known by its length before the merge (as a step records it):
/// the source is walked, the target refused only when too short to be a packet.
std::variant<MergePlan, MergeRefusal> plan_packet_merge_into(uint64_t target_length,
                                                             std::string_view source);
/// A flow file merge (see plan_flow_merge) into a target of these bytes before the merge.
MergePlan plan_flow_merge_into(std::string_view target, std::string_view source);

/// How far a planned merge got in the target as it is now.
enum class MergeProgress : uint8_t {
  kWhole,      // the target holds all of the appended bytes after `at`: the merge is done
  kUntouched,  // the target is as it was before the merge
  kPart,       // the target holds a beginning of the appended bytes: cut back, then written
  kChanged,    // the target changed otherwise: the merge is not made
};
MergeProgress merge_progress(const MergePlan& plan, std::string_view target_now);

}  // namespace novra
