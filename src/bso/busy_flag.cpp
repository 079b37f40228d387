// Busy flags: whose flag it is, and the step NOVRA recorded in its own.
#include "bso/busy_flag.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "bso/outbound_name.h"

namespace novra {
namespace {

// Turns a busy flag's bytes into a BusyFlag and back. busy_flag_text writes a process id line and
// a marker line that may carry a step; parse_busy_flag cuts the two lines with next_line, splits
// the second at blanks and lets step_of read the step. Reader and writer share kMarker and
// step_word, so changing a word there also changes which flags already on disk are recognised.
// step_of checks only a step's form; whether its names belong to the node is for step_fits_node to
// tell.
constexpr std::string_view kMarker = "novra";

std::string_view step_word(StepKind kind) {
  switch (kind) {
    case StepKind::kMove: return "move";
    case StepKind::kMergePacket: return "merge-packet";
    case StepKind::kMergeFlow: return "merge-flow";
  }
  return "";
}

// The line up to LF, without a CR before it; `at` moves past the LF.
std::string_view next_line(std::string_view bytes, std::size_t& at) {
  const std::size_t lf = bytes.find('\n', at);
  std::string_view line = bytes.substr(at, lf == std::string_view::npos ? bytes.size() - at : lf - at);
  at = lf == std::string_view::npos ? bytes.size() : lf + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Runs of blanks count as one separator, while a tab stays inside a word. After the last blank,
// find gives npos, which min turns into the line's end.
std::vector<std::string_view> split_blanks(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// The exact word count is part of the form: "novra move 00fa0002.cut 00fa0002.out" has four words,
// and a merge needs a fifth, the target's length.
std::optional<MoveStep> step_of(const std::vector<std::string_view>& words) {
  if (words.size() < 4) return std::nullopt;
  MoveStep step;
  if (words[1] == step_word(StepKind::kMove) && words.size() == 4) {
    step.kind = StepKind::kMove;
  } else if ((words[1] == step_word(StepKind::kMergePacket) || words[1] == step_word(StepKind::kMergeFlow)) &&
             words.size() == 5) {
    step.kind = words[1] == step_word(StepKind::kMergePacket) ? StepKind::kMergePacket : StepKind::kMergeFlow;
    const std::optional<uint64_t> length = decimal_value(words[4], 20, UINT64_MAX);
    if (!length) return std::nullopt;
    step.target_length = *length;
  } else {
    return std::nullopt;
  }
  step.source = std::string(words[2]);
  step.target = std::string(words[3]);
  return step;
}

}  // namespace

BusyFlag parse_busy_flag(std::string_view bytes) {
  BusyFlag flag;
  std::size_t at = 0;
  const std::string_view first = next_line(bytes, at);
  if (const std::optional<uint64_t> pid = decimal_value(first, 20, 0x7FFFFFFF); pid && *pid > 0) {
    flag.pid = static_cast<uint32_t>(*pid);
  } else {
    // Without a process id from 1 to 0x7FFFFFFF the marker line is not looked at, so `ours` is
    // true only beside a pid.
    return flag;
  }
  const std::vector<std::string_view> words = split_blanks(next_line(bytes, at));
  if (words.empty() || words[0] != kMarker) return flag;
  flag.ours = true;
  // A malformed step leaves `ours` true and the step empty, just as a bare marker does.
  flag.step = step_of(words);
  return flag;
}

bool step_fits_node(const MoveStep& step, uint16_t high, uint16_t low) {
  const std::optional<OutboundName> source = parse_outbound_name(step.source);
  const std::optional<OutboundName> target = parse_outbound_name(step.target);
  if (!source || !target) return false;
  const auto own = [&](const OutboundName& n) { return n.high == high && n.low == low; };
  if (!own(*source) || !own(*target)) return false;
  // Parsed flavours are compared, not spellings, so 00FA0002.OUT onto 00fa0002.out is refused as
  // one name twice.
  if (source->kind != target->kind || source->flavour == target->flavour) return false;
  switch (step.kind) {
    case StepKind::kMove: return has_flavour(source->kind);
    case StepKind::kMergePacket: return source->kind == FileKind::kPacket;
    case StepKind::kMergeFlow: return source->kind == FileKind::kFlow;
  }
  return false;
}

std::string busy_flag_text(uint32_t pid, const std::optional<MoveStep>& step) {
  std::string text = std::to_string(pid) + "\n" + std::string(kMarker);
  if (step) {
    text += ' ';
    text += step_word(step->kind);
    text += ' ' + step->source + ' ' + step->target;
    // A length after a move would make five words, which step_of refuses.
    if (step->kind != StepKind::kMove) text += ' ' + std::to_string(step->target_length);
  }
  return text + "\n";
}

}  // namespace novra
