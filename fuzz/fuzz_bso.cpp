// The outbound's facts on any bytes: the packet merge, the flow-file merge and binkd's
// configuration. The first byte chooses which; the rest is split in two at the first 0xFF where
// two inputs are needed.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "bso/binkd_config.h"
#include "bso/flow_file.h"
#include "bso/merge.h"
#include "bso/packet.h"
#include "fuzz_check.h"

using namespace novra;

namespace {

// The 0xFF itself goes to neither half, and later ones stay in the second: "ab", 0xFF, "c" gives
// "ab" and "c". Without one the second half is empty. Both are views into the fuzzer's input, not
// copies.
std::pair<std::string_view, std::string_view> halves(std::string_view bytes) {
  const std::size_t cut = bytes.find('\xff');
  if (cut == std::string_view::npos) return {bytes, {}};
  return {bytes.substr(0, cut), bytes.substr(cut + 1)};
}

void packets(std::string_view target, std::string_view source) {
  const std::variant<MergePlan, MergeRefusal> planned = plan_packet_merge(target, source);
  if (const MergeRefusal* refused = std::get_if<MergeRefusal>(&planned)) {
    // A refusal must be justified by the side it names: kTarget is checked against the target's
    // shape, any other value against the source's.
    const PacketShape refused_shape =
        packet_shape(*refused == MergeRefusal::kTarget ? target : source);
    check(refused_shape != PacketShape::kMergeable, "a mergeable packet refused");
    return;
  }
  const MergePlan& plan = std::get<MergePlan>(planned);
  // The plan has to quote the very bytes it takes out. A plan.at past the target's end makes
  // substr throw, which nothing here catches, so that stops the run too.
  check(target.substr(plan.at, plan.replaced.size()) == plan.replaced &&
            plan.target_length() == target.size(),
        "a merge that does not replace the target's end");
  // The merge carried out in memory: the target up to plan.at, then plan.appended in place of the
  // replaced bytes.
  const std::string merged = std::string(target.substr(0, plan.at)) + plan.appended;
  check(merged.substr(0, kPacketHeaderSize) == target.substr(0, kPacketHeaderSize), "the target's header changed");
  check(packet_shape(merged) == PacketShape::kMergeable, "the merged packet is not mergeable");
  const std::optional<uint32_t> a = count_messages(target);
  const std::optional<uint32_t> b = count_messages(source);
  const std::optional<uint32_t> both = count_messages(merged);
  check(a && b && both && *both == *a + *b, "the merged packet's count is not the sum of the two");
}

void flows(std::string_view target, std::string_view source) {
  const FlowMerge merge = plan_flow_merge(target, source);
  const std::string merged = std::string(target) + merge.appended;
  const FlowFile before = parse_flow_file(target);
  const FlowFile after = parse_flow_file(merged);
  // This comes before the loop because the loop indexes after.lines by the positions of
  // before.lines; with fewer lines after the merge it would read past the end.
  check(after.lines.size() == before.lines.size() + merge.lines_added, "the lines added are not the lines counted");
  for (std::size_t i = 0; i < before.lines.size(); ++i) {
    check(after.lines[i].text == before.lines[i].text, "a target line changed");
  }
  // A source line may have been in the target already or be newly appended; one equal line in the
  // result is enough, so duplicates in the source need not be repeated.
  for (const FlowLine& line : parse_flow_file(source).lines) {
    bool found = false;
    for (const FlowLine& kept : after.lines) found = found || kept.text == line.text;
    check(found, "a source line is lost");
  }
  check(plan_flow_merge(merged, source).lines_added == 0, "a second merge adds lines again");
  if (target.find('\n') != std::string_view::npos && before.crlf) {
    check(merge.appended.empty() || merge.appended.ends_with("\r\n"), "the target's CR LF not kept");
  }
}

void binkd(std::string_view main, std::string_view included) {
  // Every include names the second half; past 64 reads it is missing, so that a file of many
  // include lines eight deep stays quick (binkd would read them all).
  int reads = 0;
  // The return type is spelled out because the two returns have different types. The count runs
  // over the whole parse, not per nesting level: reads 1 to 64 get the text, the 65th is refused.
  const BinkdConfig config = read_binkd_config(main, "binkd.cfg", [&](const std::string&) -> std::variant<std::string, IncludeRefusal> {
    if (++reads > 64) return IncludeRefusal::kUnreadable;
    return std::string(included);
  });
  for (const BinkdDomain& domain : config.domains) {
    check(domain.zone > 0, "a domain of zone 0");
    // Compares addresses, not names, so two entries that share a name fail here: the lookup can
    // return only one of them.
    check(find_domain(config, domain.name) == &domain, "a domain not found by its own name");
    check(domain.outbound.find('\\') == std::string::npos, "a backslash left in an outbound path");
  }
  for (const BinkdDomain& domain : config.domains) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as its
    // last part. Dots in earlier folders are allowed: "/a.b/out" passes.
    const std::string_view last =
        std::string_view(domain.outbound).substr(domain.outbound.rfind('/') + 1);
    check(last.find('.') == std::string_view::npos, "an outbound whose last part holds a dot");
  }
  for (const BinkdAddress& address : config.addresses) {
    check(!address.domain.empty(), "an address without a domain");
  }
  for (const BinkdAlias& alias : config.aliases) {
    check(find_domain(config, alias.name) != nullptr, "an alias of no domain");
  }
  // An absent setting passes; only one that was given has to be above zero.
  if (config.kill_old_bsy_seconds) check(*config.kill_old_bsy_seconds > 0, "kill-old-bsy of 0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The selector byte is read below and size - 1 would wrap, so an empty input ends here.
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto [first, second] = halves(rest);
  // A selector byte of 4 leaves 1 and runs the flow-file merge.
  switch (data[0] % 3) {
    case 0: packets(first, second); break;
    case 1: flows(first, second); break;
    default: binkd(first, second); break;
  }
  return 0;
}
