// Flow files (.flo .clo .hlo .dlo .ilo): one path a line, each with an optional prefix that
// says what the mailer does with the file once sent (^ or - delete it, # truncate it, ~ or !
// skip it: already sent, @ send it and leave it). Lines end in LF or CR LF. An empty flow file
// is a poll request: the node is called although nothing waits.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

/// One line of a flow file, without its line end (the CRs before the LF included).
struct FlowLine {
  std::optional<char> prefix;  // one of ^ - # ~ ! @, or none
  std::string_view path;       // the rest of the line
  std::string_view text;       // the whole line, prefix included
};

/// The lines (blank ones left out), and the line end the file uses: CR LF when its first line
/// ends so, else LF.
struct FlowFile {
  std::vector<FlowLine> lines;
  bool crlf = false;
  bool ends_with_line_end = true;  // also true for an empty file
};
FlowFile parse_flow_file(std::string_view text);

/// What a merge of a source flow file into a target appends to the target: the source's lines
/// the target does not already hold exactly (prefix included), each once, in the source's
/// order, ended in the target's line end (the source's when the target has no line yet). A
/// line end comes first when the target's last line has none. Nothing is appended for a poll
/// request: the target existing is what it asks for.
struct FlowMerge {
  std::string appended;
  std::size_t lines_added = 0;
};
FlowMerge plan_flow_merge(std::string_view target, std::string_view source);

}  // namespace novra
