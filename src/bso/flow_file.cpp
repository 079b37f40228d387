// Flow files: lines, prefixes, and a merge without exact duplicates.
#include "bso/flow_file.h"

#include <set>

namespace novra {
namespace {

constexpr std::string_view kPrefixes = "^-#~!@";

}  // namespace

FlowFile parse_flow_file(std::string_view text) {
  FlowFile file;
  bool first_end = true;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    std::string_view line = text.substr(at, lf == std::string_view::npos ? text.size() - at : lf - at);
    // CRs before the LF belong to the line end, and a last line without LF loses its CRs too,
    // so that a line reads the same whichever line end a merge gives it.
    const bool cr = !line.empty() && line.back() == '\r';
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lf != std::string_view::npos) {
      if (first_end) file.crlf = cr;
      first_end = false;
      at = lf + 1;
    } else {
      file.ends_with_line_end = false;
      at = text.size();
    }
    if (line.empty()) continue;
    FlowLine flow{std::nullopt, line, line};
    if (kPrefixes.find(line.front()) != std::string_view::npos) {
      flow.prefix = line.front();
      flow.path = line.substr(1);
    }
    file.lines.push_back(flow);
  }
  return file;
}

FlowMerge plan_flow_merge(std::string_view target, std::string_view source) {
  const FlowFile into = parse_flow_file(target);
  const FlowFile from = parse_flow_file(source);
  std::set<std::string_view> present;
  for (const FlowLine& line : into.lines) present.insert(line.text);
  // A target without any line end yet takes the source's style.
  const bool target_has_end = target.find('\n') != std::string_view::npos;
  const std::string_view end = (target_has_end ? into.crlf : from.crlf) ? "\r\n" : "\n";
  FlowMerge merge;
  for (const FlowLine& line : from.lines) {
    if (!present.insert(line.text).second) continue;
    if (merge.lines_added == 0 && !into.ends_with_line_end) {
      // A last line ending in a CR gets only the LF: a second CR would become part of it.
      merge.appended += target.ends_with('\r') ? "\n" : end;
    }
    merge.appended += line.text;
    merge.appended += end;
    ++merge.lines_added;
  }
  return merge;
}

}  // namespace novra
