// The merge plan of two packets or two flow files, and how far a merge got.
#include "bso/merge.h"

#include "bso/flow_file.h"
#include "bso/packet.h"

namespace novra {
namespace {

// Plans which bytes of a target give way to which bytes of the source, and tells from the target's
// present bytes how far such a merge got. plan_packet_merge walks the target and leaves the rest
// to plan_packet_merge_into, which needs only the target's earlier length and so still works once
// the target is partly rewritten.
constexpr std::string_view kTerminator("\0\0", 2);

}  // namespace

std::variant<MergePlan, MergeRefusal> plan_packet_merge(std::string_view target,
                                                        std::string_view source) {
  if (packet_shape(target) != PacketShape::kMergeable) return MergeRefusal::kTarget;
  return plan_packet_merge_into(target.size(), source);
}

std::variant<MergePlan, MergeRefusal> plan_packet_merge_into(uint64_t target_length,
                                                             std::string_view source) {
  // This also keeps the unsigned subtraction below from wrapping round.
  if (target_length < kPacketHeaderSize + kTerminator.size()) return MergeRefusal::kTarget;
  if (packet_shape(source) != PacketShape::kMergeable) return MergeRefusal::kSource;
  // For a target of 100 bytes `at` is 98; the source's own terminator ends the appended bytes.
  return MergePlan{target_length - kTerminator.size(),
                   std::string(source.substr(kPacketHeaderSize)), kTerminator};
}

MergePlan plan_flow_merge_into(std::string_view target, std::string_view source) {
  return MergePlan{target.size(), plan_flow_merge(target, source).appended, {}};
}

MergeProgress merge_progress(const MergePlan& plan, std::string_view target_now) {
  if (target_now.size() < plan.at) return MergeProgress::kChanged;
  const std::string_view after = target_now.substr(plan.at);
  const std::string_view appended = plan.appended;
  // Tested first, so a flow merge with nothing to append counts as done.
  if (after.starts_with(appended)) return MergeProgress::kWhole;
  // Must come before the kPart test: an untouched flow file has nothing after `at`, and an empty
  // text begins any other.
  if (after == plan.replaced) return MergeProgress::kUntouched;
  if (appended.starts_with(after)) return MergeProgress::kPart;
  return MergeProgress::kChanged;
}

}  // namespace novra
