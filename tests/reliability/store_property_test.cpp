// Seeded random runs on each store (a folder of *.MSG files, a JAM base, an outbound, and a base
// or a folder with an outbound in one run), each case run four ways on fresh copies of its store: to a
// terminal and to a pipe, for real and as a dry run. Whatever the store and the command line
// hold:
// - a terminal and a pipe get the same bytes but for the progress texts, the same standard
//   error and exit status, and the files come out the same;
// - the dry run says what the real run does: the same report lines (with " (dry run)" after
//   each) and the same count, standard error and exit status; and it writes nothing;
// - no handle is left open;
// - the real run changes what it reports and nothing else: in a base, the Attribute words of the
//   messages it names with exactly that action applied, and ModCounter once; in the outbound,
//   the files of the nodes it names, each message and flow line kept, nothing left of the
//   flavours the action moves, and no file of any other node touched but where it takes over
//   the flag of a NOVRA that died (keeping every message and line there too). (The folder store's own
//   rules for a real run are those of property_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bso/busy_flag.h"
#include "bso/outbound_name.h"
#include "jam/format.h"
#include "reliability/random_case.h"
#include "reliability/random_store.h"
#include "reliability/run_invariants.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"
#include "support/outbound_files.h"
#include "support/whole_run.h"

namespace novra {
namespace {

// Twelve thousand runs of each store (four a case) in well under a second.
constexpr int kDefaultCases = 3000;

int case_count() {
  const char* text = std::getenv("NOVRA_STORE_PROPERTY_CASES");
  const int n = text == nullptr ? 0 : std::atoi(text);
  return n > 0 ? n : kDefaultCases;
}

constexpr std::string_view kDryRun = " (dry run)";

using Files = std::map<std::string, std::string>;  // by path

struct Outcome {
  std::string out;
  std::string err;
  int exit_code = 0;
  Files after;
  std::size_t writes = 0;
  std::size_t opened_for_writing = 0;
  int open_handles = 0;
  int open_folders = 0;
};

// Fills a fresh store; the same store each time it is called.
using MakeStore = std::function<void(MemoryFileSystem&)>;

Outcome run_on(const MakeStore& make, std::vector<std::string> args, bool dry, bool terminal,
               Files& before) {
  MemoryFileSystem files;
  make(files);
  before = files.files();
  if (dry) args.insert(args.begin(), "--dry-run");
  FakeConsole console;
  if (!terminal) console.be_a_pipe();
  const RunResult r = run_whole(files, args, {.console = &console});
  Outcome o;
  o.out = r.out;
  o.err = r.err;
  o.exit_code = r.exit_code;
  o.after = files.files();
  o.writes = files.writes().size();
  o.opened_for_writing = files.opened_for_writing().size();
  o.open_handles = files.open_handles();
  o.open_folders = files.open_folders();
  return o;
}

// The console's lines, without what a progress text leaves before them (it ends in backspaces)
// and without the line ends of either kind.
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (line.ends_with('\r')) line.pop_back();
    if (const std::size_t erased = line.rfind('\b'); erased != std::string::npos) {
      line = line.substr(erased + 1);
    }
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// What a report line's beginning says was done.
struct Done {
  std::string_view prefix;
  bool crash_set;
  bool hold_set;
  bool crash_cleared;
  bool hold_cleared;
};

// Longer prefixes first: "Hold & Crash ..." before "Hold ...". The message stores' lines, then
// the outbound's.
constexpr Done kMessageLines[] = {
    {"Hold & Crash bits stripped from #", false, false, true, true},
    {"Crash bit stripped from #", false, false, true, false},
    {"Hold bit stripped from #", false, false, false, true},
    {" HOLDing #", false, true, true, false},
    {"CRASHing #", true, false, false, true},
};
constexpr Done kNodeLines[] = {
    {"Hold & Crash stripped from ", false, false, true, true},
    {"Crash stripped from ", false, false, true, false},
    {"Hold stripped from ", false, false, false, true},
    {" HOLDing ", false, true, true, false},
    {"CRASHing ", true, false, false, true},
};

const Done* done_by(const std::string& line) {
  for (const Done* table : {kMessageLines, kNodeLines}) {
    for (std::size_t i = 0; i < 5; ++i) {
      if (line.starts_with(table[i].prefix)) return &table[i];
    }
  }
  return nullptr;
}

bool is_summary(const std::string& line) {
  return line.starts_with("Messages modified - ") || line.starts_with("Nodes modified    - ");
}

// The report lines and the summary's count line, in order.
std::vector<std::string> reported(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : lines_of(out)) {
    if (done_by(line) != nullptr || is_summary(line)) lines.push_back(line);
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n    [" + line + "]";
  return all;
}

std::string escaped(std::string_view bytes) {
  std::string shown;
  for (const char ch : bytes) {
    const auto u = static_cast<unsigned char>(ch);
    static constexpr char kHex[] = "0123456789abcdef";
    if (u >= 32 && u < 127) {
      shown += ch;
    } else {
      shown += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
    }
  }
  return shown;
}

// The console's bytes without the progress texts: a terminal is shown at most one a clock tick
// (the clock of these runs stands still between pauses), a pipe or a log gets each.
std::string without_progress(const std::string& out) {
  static const std::string lead = std::string(14, ' ') + std::string(15, '\b') + "Reading ";
  static const std::string erase(15, '\b');
  std::string rest;
  std::size_t at = 0;
  for (std::size_t found = out.find(lead); found != std::string::npos; found = out.find(lead, at)) {
    const std::size_t end = out.find(erase, found + lead.size());
    if (end == std::string::npos) break;
    rest.append(out, at, found - at);
    at = end + erase.size();
  }
  return rest.append(out, at);
}

// The four runs of a case, and the rules every store keeps. `real_changes` checks the real
// run's files against its report lines; empty when they hold.
using CheckChanges = std::function<std::string(const Files& before, const Outcome& real,
                                               const std::vector<std::string>& lines)>;

std::string check_case(const MakeStore& make, const std::vector<std::string>& args,
                       const CheckChanges& real_changes, int& changed_runs) {
  Files before;
  const Outcome real = run_on(make, args, false, true, before);
  const Outcome real_pipe = run_on(make, args, false, false, before);
  const Outcome dry = run_on(make, args, true, true, before);
  const Outcome dry_pipe = run_on(make, args, true, false, before);

  const struct {
    const char* name;
    const Outcome& terminal;
    const Outcome& pipe;
  } pairs[] = {{"real", real, real_pipe}, {"dry run", dry, dry_pipe}};
  for (const auto& p : pairs) {
    const std::string where = std::string(p.name) + ": ";
    if (without_progress(p.terminal.out) != without_progress(p.pipe.out)) {
      return where + "a terminal and a pipe got other bytes:\n  terminal: " +
             escaped(p.terminal.out) + "\n  pipe:     " + escaped(p.pipe.out);
    }
    if (p.terminal.err != p.pipe.err) return where + "standard error differs on a pipe";
    if (p.terminal.exit_code != p.pipe.exit_code) {
      return where + "the exit status differs on a pipe";
    }
    if (p.terminal.after != p.pipe.after) return where + "a pipe's run left other files";
  }
  for (const Outcome* o : {&real, &real_pipe, &dry, &dry_pipe}) {
    if (o->open_handles != 0 || o->open_folders != 0) {
      return std::to_string(o->open_handles) + " handles and " + std::to_string(o->open_folders) +
             " folders left open";
    }
  }
  if (dry.after != before || dry.writes != 0 || dry.opened_for_writing != 0) {
    return "the dry run wrote: " + std::to_string(dry.writes) + " writes, " +
           std::to_string(dry.opened_for_writing) + " files opened for writing" +
           (dry.after != before ? ", the files changed" : "");
  }

  const std::vector<std::string> real_lines = reported(real.out);
  std::vector<std::string> dry_lines;
  for (std::string line : reported(dry.out)) {
    if (!line.ends_with(kDryRun)) return "a dry run's line without its mark: [" + line + "]";
    line.resize(line.size() - kDryRun.size());
    dry_lines.push_back(line);
  }
  if (dry_lines != real_lines) {
    return "the dry run reported other lines:\n  real:" + joined(real_lines) +
           "\n  dry run:" + joined(dry_lines);
  }
  for (const std::string& line : real_lines) {
    if (line.ends_with(kDryRun)) return "a real run's line marked as a dry run's: [" + line + "]";
  }
  if (dry.exit_code != real.exit_code) {
    return "the dry run's exit status " + std::to_string(dry.exit_code) + ", the real run's " +
           std::to_string(real.exit_code);
  }
  if (dry.err != real.err) {
    return "standard error differs:\n  real: " + real.err + "\n  dry run: " + dry.err;
  }

  std::vector<std::string> changes;
  for (const std::string& line : real_lines) {
    if (!is_summary(line)) changes.push_back(line);
  }
  if (!changes.empty()) ++changed_runs;
  return real_changes(before, real, changes);
}

std::string with_args(const std::string& why, const std::vector<std::string>& args) {
  std::string all = why + "\n  args:";
  for (const std::string& a : args) all += " [" + a + "]";
  return all;
}

// The number a message store's report line names, after its '#'.
uint32_t number_in(const std::string& line, const Done& done) {
  return static_cast<uint32_t>(std::strtoul(line.c_str() + done.prefix.size(), nullptr, 10));
}

// A base's real run: .jhr as it was but the Attribute word of each message reported, with its
// action applied, and ModCounter one up when any was; the other files as they were.
std::string check_jam_changes(const JamBase& base, const Files& before,
                              const Outcome& real, const std::vector<std::string>& changes,
                              bool attach_only) {
  Files expected = before;
  std::string& jhr = expected.at("netmail.jhr");
  std::set<uint32_t> seen;
  for (const std::string& line : changes) {
    const Done* done = done_by(line);
    const uint32_t number = number_in(line, *done);
    if (!seen.insert(number).second) return "#" + std::to_string(number) + " reported twice";
    const auto at = base.header_offsets.find(number);
    if (at == base.header_offsets.end()) return "a report line of no message: [" + line + "]";
    const std::size_t offset = at->second + jam::kAttributeOffset;
    uint32_t attribute = *jam::word_at(jhr, offset);
    if ((attribute & (jam::kAttrSent | jam::kAttrRead | jam::kAttrDeleted)) != 0) {
      return "#" + std::to_string(number) + " changed although sent, received or deleted";
    }
    if (attach_only && (attribute & jam::kAttrFileAttach) == 0) {
      return "#" + std::to_string(number) + " changed under /F without FILEATTACH";
    }
    if (done->crash_set) attribute |= jam::kAttrCrash;
    if (done->hold_set) attribute |= jam::kAttrHold;
    if (done->crash_cleared) attribute &= ~jam::kAttrCrash;
    if (done->hold_cleared) attribute &= ~jam::kAttrHold;
    jhr.replace(offset, 4, jam::word_bytes(attribute));
  }
  if (!changes.empty()) {
    jhr.replace(jam::kModCounterOffset, 4,
                jam::word_bytes(*jam::word_at(jhr, jam::kModCounterOffset) + 1));
  }
  if (real.after != expected) {
    for (const auto& [path, bytes] : expected) {
      const auto now = real.after.find(path);
      if (now == real.after.end()) return path + " is gone";
      if (now->second == bytes) continue;
      std::size_t at = 0;
      while (at < bytes.size() && at < now->second.size() && bytes[at] == now->second[at]) ++at;
      return path + " is not as reported: first other byte at offset " + std::to_string(at);
    }
    return "a file was made";
  }
  return "";
}

// The address an outbound file belongs to, "ZONE:NET/NODE.POINT" as the report lines show it,
// or "" for a file of no node.
std::string node_of(const std::string& path, int zone) {
  const std::size_t slash = path.find('/');
  if (slash == std::string::npos) return "";
  const std::string folder = path.substr(0, slash);
  if (folder != "outb") {
    // The default zone's own folder is the outbound's: another spelt as its zone's is none.
    const std::optional<uint16_t> other = parse_zone_folder_name("outb", folder);
    if (!other || *other == zone) return "";
    zone = *other;
  }
  const std::string rest = path.substr(slash + 1);
  unsigned point = 0;
  std::optional<OutboundName> name;
  NetNode net_node;
  if (const std::size_t inner = rest.find('/'); inner != std::string::npos) {
    const std::optional<NetNode> pnt = parse_point_folder_name(rest.substr(0, inner));
    const std::optional<PointFileName> file = parse_point_file_name(rest.substr(inner + 1));
    if (!pnt || !file) return "";
    net_node = *pnt;
    point = file->point;
  } else {
    name = parse_outbound_name(rest);
    if (!name) return "";
    net_node = {name->high, name->low};
  }
  return std::to_string(zone) + ":" + std::to_string(net_node.net) + "/" +
         std::to_string(net_node.node) + "." + std::to_string(point);
}

std::optional<OutboundName> name_of(const std::string& path) {
  return parse_outbound_name(path.substr(path.rfind('/') + 1));
}

std::set<std::string> flow_lines(const std::string& bytes) {
  std::set<std::string> lines;
  for (const std::string& line : lines_of(bytes)) {
    if (!line.empty()) lines.insert(line);
  }
  return lines;
}

// The flavours an action moves away from.
bool moved_away(const Done& done, OutboundFlavour flavour) {
  switch (flavour) {
    case OutboundFlavour::kNormal: return done.crash_set || done.hold_set;
    case OutboundFlavour::kCrash: return done.crash_cleared;
    case OutboundFlavour::kHold: return done.hold_cleared;
    case OutboundFlavour::kDirect:
    case OutboundFlavour::kImmediate: return false;
  }
  return false;
}

// An outbound's real run: the files of every node not reported as they were, name for name; a
// node reported keeps each of its messages as often as it had it and each of its flow lines,
// has nothing left of the flavours the action moves (of flow files only under /F), and only
// packets and flow files of its own as new names.
std::string check_outbound_changes(int zone, const Files& before,
                                   const Outcome& real, const std::vector<std::string>& changes,
                                   bool attach_only) {
  std::map<std::string, const Done*> nodes;
  for (const std::string& line : changes) {
    const Done* done = done_by(line);
    const std::size_t start = done->prefix.size();
    const std::string address = line.substr(start, line.find(" (") - start);
    if (!nodes.emplace(address, done).second) return address + " reported twice";
  }
  std::map<std::string, Files> was;
  std::map<std::string, Files> is;
  for (const auto& [path, bytes] : before) was[node_of(path, zone)][path] = bytes;
  for (const auto& [path, bytes] : real.after) is[node_of(path, zone)][path] = bytes;
  std::set<std::string> all;
  for (const auto& [node, files] : was) all.insert(node);
  for (const auto& [node, files] : is) all.insert(node);
  for (const std::string& node : all) {
    // A NOVRA that died left its flag: the run completes what it recorded and takes the flag
    // over, whether it names the node or not, keeping every message and flow line.
    bool dead_run = false;
    for (const auto& [path, bytes] : node.empty() ? Files{} : was[node]) {
      const std::optional<OutboundName> name = name_of(path);
      dead_run = dead_run || (name && name->kind == FileKind::kBusy && parse_busy_flag(bytes).ours);
    }
    const auto reported = nodes.find(node);
    if (reported == nodes.end() && !dead_run) {
      if (was[node] != is[node]) {
        std::string which;
        for (const auto* side : {&was[node], &is[node]}) {
          const auto* other = side == &was[node] ? &is[node] : &was[node];
          for (const auto& [path, bytes] : *side) {
            const auto there = other->find(path);
            if (there == other->end() || there->second != bytes) which += " " + path;
          }
        }
        return "the files of " + (node.empty() ? "no node" : node) +
               " changed unreported:" + which + "\n  report lines:" + joined(changes);
      }
      continue;
    }
    const Done* done = reported == nodes.end() ? nullptr : reported->second;
    if (done != nullptr && was[node] == is[node]) {
      return node + " reported, but its files are as they were";
    }
    std::set<std::string> lines_before;
    std::set<std::string> lines_after;
    std::string bytes_before;
    std::string bytes_after;
    for (const auto& [path, bytes] : was[node]) {
      const std::optional<OutboundName> name = name_of(path);
      if (name && name->kind == FileKind::kFlow) lines_before.merge(flow_lines(bytes));
      if (name && has_flavour(name->kind)) bytes_before += bytes + '\n';
    }
    for (const auto& [path, bytes] : is[node]) {
      const std::optional<OutboundName> name = name_of(path);
      if (!name) return path + " left in " + node;
      if (was[node].count(path) == 0 && !has_flavour(name->kind)) return path + " made in " + node;
      if (done != nullptr && has_flavour(name->kind) && moved_away(*done, name->flavour) &&
          (!attach_only || name->kind == FileKind::kFlow)) {
        return path + " left after \"" + std::string(done->prefix) + "\"";
      }
      if (name->kind == FileKind::kFlow) lines_after.merge(flow_lines(bytes));
      if (has_flavour(name->kind)) bytes_after += bytes + '\n';
    }
    if (lines_before != lines_after) return "the flow lines of " + node + " changed";
    // A message is "m", its number and CR, within one file (a line feed ends each file here):
    // the bytes of a broken packet, or a file's end with the next one's start, that only look
    // alike are none, and come out in other files, or joined otherwise, when the node moves.
    for (std::size_t at = bytes_before.find('m'); at != std::string::npos;
         at = bytes_before.find('m', at + 1)) {
      const std::size_t end = bytes_before.find_first_not_of("0123456789", at + 1);
      if (end == at + 1 || end == std::string::npos || bytes_before[end] != '\r' ||
          end - at > 8) {
        continue;
      }
      const std::string text = bytes_before.substr(at, end - at + 1);
      if (occurrences(bytes_after, text) != occurrences(bytes_before, text)) {
        return "message " + text.substr(0, text.size() - 1) + " of " + node + " lost or doubled";
      }
    }
  }
  return "";
}

bool attach_only_of(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a.find("/F") != std::string::npos) return true;
  }
  return false;
}

int zone_of(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--zone") return std::atoi(args[i + 1].c_str());
  }
  return 0;
}

// Whether a path is the outbound's: in "outb" or a zone folder beside it ("outb.003"). The
// netmail store of a run of two has every other file.
bool in_outbound(const std::string& path) {
  return path.starts_with("outb/") || path.starts_with("outb.");
}

// The files of the outbound of a run of two, or those of its netmail store.
Files part_of(const Files& files, bool outbound) {
  Files part;
  for (const auto& [path, bytes] : files) {
    if (in_outbound(path) == outbound) part[path] = bytes;
  }
  return part;
}

// A real run of two as one of its stores sees it: the files of that store only.
Outcome part_of(const Outcome& real, bool outbound) {
  Outcome part = real;
  part.after = part_of(real.after, outbound);
  return part;
}

// The outbound of a run of two, by the outbound store's rules on its own files and lines.
std::string check_outbound_part(int zone, const Files& before, const Outcome& real,
                                const std::vector<std::string>& nodes, bool attach_only) {
  const std::string wrong =
      check_outbound_changes(zone, part_of(before, true), part_of(real, true), nodes, attach_only);
  return wrong.empty() ? wrong : "the outbound: " + wrong;
}

// The report lines of a run of two, by the store they are of: the messages', then the nodes'.
struct LinesByStore {
  std::vector<std::string> messages;
  std::vector<std::string> nodes;
};

LinesByStore by_store(const std::vector<std::string>& changes) {
  LinesByStore lines;
  for (const std::string& line : changes) {
    const Done* done = done_by(line);
    const bool message = done >= std::begin(kMessageLines) && done < std::end(kMessageLines);
    (message ? lines.messages : lines.nodes).push_back(line);
  }
  return lines;
}

// A run of two says one summary with a count for each store: as many messages and nodes as
// its lines name. Empty when it holds, or when the run ends without a summary.
std::string check_counts(const std::string& out, const LinesByStore& lines) {
  for (const std::string& line : reported(out)) {
    const bool messages = line.starts_with("Messages modified - ");
    if (!messages && !line.starts_with("Nodes modified    - ")) continue;
    const std::size_t want = messages ? lines.messages.size() : lines.nodes.size();
    if (line.substr(20) != std::to_string(want)) {
      return "[" + line + "] after " + std::to_string(want) + " report lines of that store";
    }
  }
  return "";
}

struct Tally {
  int cases = 0;
  int changed = 0;
};

template <typename RunOne>
void run_cases(const char* store, uint64_t salt, int changed_at_least_one_in, RunOne run_one) {
  Tally tally;
  int failures = 0;
  const int cases = case_count();
  for (int i = 1; i <= cases && failures < 5; ++i) {
    const uint64_t seed = static_cast<uint64_t>(i) * 0x9E3779B1ULL ^ salt;
    ++tally.cases;
    if (const std::string why = run_one(seed, tally.changed); !why.empty()) {
      ADD_FAILURE() << store << " seed " << seed << ": " << why;
      ++failures;
    }
  }
  std::printf("%s: %d cases (four runs each), %d with changes\n", store, tally.cases,
              tally.changed);
  // Enough changes that the rules above were checked on something.
  EXPECT_GT(tally.changed, tally.cases / changed_at_least_one_in);
}

TEST(StoreProperty, FolderRunsAgreeOnATerminalAPipeAndADryRun) {
  run_cases("folder", 0xF01DE5, 10, [](uint64_t seed, int& changed) {
    RunCase rc;
    const MakeStore make = [&](MemoryFileSystem& files) {
      SeededChoices c(seed);
      rc = make_random_case(c, files);
    };
    MemoryFileSystem first;
    make(first);
    // "--" ends the options: a random first token that begins with "--" is a DOS word here.
    std::vector<std::string> args = {"--"};
    args.insert(args.end(), rc.args.begin(), rc.args.end());
    // The real run's own rules are property_test.cpp's; here only that a run with no report
    // line leaves every file as it was.
    const auto unchanged_unless_reported = [](const Files& before, const Outcome& real,
                                              const std::vector<std::string>& changes) {
      return real.after != before && changes.empty() ? "files changed without a report line"
                                                     : std::string();
    };
    const std::string why = check_case(make, args, unchanged_unless_reported, changed);
    return why.empty() ? why : with_args(why, args) + "\n" + rc.description;
  });
}

// A random case of one store (made by `make_case` from the seed's choices) run four ways, its
// real run checked by `check(before, real, changes, args)`.
template <typename MakeCase, typename Check>
std::string check_store_case(uint64_t seed, int& changed, MakeCase make_case, Check check) {
  StoreCase sc;
  const MakeStore make = [&](MemoryFileSystem& files) {
    SeededChoices c(seed);
    sc = make_case(c, files);
  };
  // Once first, for the case's command line.
  MemoryFileSystem first;
  make(first);
  const std::string why = check_case(
      make, sc.args,
      [&](const Files& before, const Outcome& real, const std::vector<std::string>& changes) {
        return check(before, real, changes, sc.args);
      },
      changed);
  return why.empty() ? why : why + "\n" + sc.description;
}

TEST(StoreProperty, JamRunsAgreeOnATerminalAPipeAndADryRunAndChangeWhatTheyReport) {
  run_cases("JAM", 0x1A3, 5, [](uint64_t seed, int& changed) {
    JamBase base;
    return check_store_case(
        seed, changed,
        [&](SeededChoices& c, MemoryFileSystem& files) {
          return make_random_jam_case(c, files, base);
        },
        [&](const Files& before, const Outcome& real, const std::vector<std::string>& changes,
            const std::vector<std::string>& args) {
          return check_jam_changes(base, before, real, changes, attach_only_of(args));
        });
  });
}

TEST(StoreProperty, OutboundRunsAgreeOnATerminalAPipeAndADryRunAndChangeWhatTheyReport) {
  run_cases("outbound", 0xB50, 8, [](uint64_t seed, int& changed) {
    return check_store_case(
        seed, changed,
        [](SeededChoices& c, MemoryFileSystem& files) {
          return make_random_outbound_case(c, files);
        },
        [](const Files& before, const Outcome& real, const std::vector<std::string>& changes,
           const std::vector<std::string>& args) {
          return check_outbound_changes(zone_of(args), before, real, changes,
                                        attach_only_of(args));
        });
  });
}

// A JAM base and an outbound in one run (--jam netmail --outbound outb): what the dry run and
// the pipe show is the whole run's, and the real run changes in each store what it reports for
// that store, by that store's rules: a base's messages by their lines, the outbound's nodes by
// theirs; the summary's two counts are those of each store's lines.
TEST(StoreProperty, RunsOfABaseAndAnOutboundAgreeAndChangeWhatTheyReportInEach) {
  run_cases("JAM and outbound", 0xC0B1, 5, [](uint64_t seed, int& changed) {
    StoreCase jam_case;
    StoreCase outbound_case;
    JamBase base;
    const MakeStore make = [&](MemoryFileSystem& files) {
      SeededChoices c(seed);
      jam_case = make_random_jam_case(c, files, base);
      outbound_case = make_random_outbound_case(c, files);
    };
    MemoryFileSystem first;
    make(first);
    // The outbound's options and command line, with the base before them.
    std::vector<std::string> args = {"--jam", "netmail"};
    args.insert(args.end(), outbound_case.args.begin(), outbound_case.args.end());
    const bool attach_only = attach_only_of(args);
    const int zone = zone_of(args);
    const std::string why = check_case(
        make, args,
        [&](const Files& before, const Outcome& real, const std::vector<std::string>& changes) {
          const LinesByStore lines = by_store(changes);
          if (std::string wrong = check_counts(real.out, lines); !wrong.empty()) return wrong;
          const std::string wrong = check_jam_changes(base, part_of(before, false),
                                                      part_of(real, false), lines.messages,
                                                      attach_only);
          if (!wrong.empty()) return "the base: " + wrong;
          return check_outbound_part(zone, before, real, lines.nodes, attach_only);
        },
        changed);
    return why.empty() ? why : with_args(why, args) + "\n" + jam_case.description +
                                   outbound_case.description;
  });
}

// A folder of *.MSG files and an outbound in one run (--netmail DIR --outbound outb): as for a
// base and an outbound, with the folder's messages checked by the folder store's own rules
// (run_invariants.h: each write the attribute word of a message reported, with that action
// applied, in the order of the lines; no other byte, file or open for writing), on a record of
// the same real run made once more, and the summary's two counts those of the lines.
TEST(StoreProperty, RunsOfAFolderAndAnOutboundAgreeAndChangeWhatTheyReportInEach) {
  run_cases("folder and outbound", 0xF0B1, 5, [](uint64_t seed, int& changed) {
    std::string folder;
    RunCase folder_case;
    StoreCase outbound_case;
    const MakeStore make = [&](MemoryFileSystem& files) {
      SeededChoices c(seed);
      folder = c.pick({"", "NETMAIL", "NETMAIL", "netmail", "MAIL/NET"});
      folder_case = {};
      add_random_folder(c, files, folder, folder_case);
      outbound_case = make_random_outbound_case(c, files);
    };
    MemoryFileSystem first;
    make(first);
    // The outbound's options and command line, with the folder before them.
    std::vector<std::string> args = {"--netmail", folder.empty() ? "." : folder};
    args.insert(args.end(), outbound_case.args.begin(), outbound_case.args.end());
    const bool attach_only = attach_only_of(args);
    const int zone = zone_of(args);
    const std::string why = check_case(
        make, args,
        [&](const Files& before, const Outcome& real, const std::vector<std::string>& changes) {
          const LinesByStore lines = by_store(changes);
          if (std::string wrong = check_counts(real.out, lines); !wrong.empty()) return wrong;
          // The folder's rules read each open and write: the same real run, recorded.
          MemoryFileSystem files;
          make(files);
          RunRecord record = record_run(files, args, folder_case.read_only, folder);
          const auto given = [&](const char* option) {
            return std::find(args.begin(), args.end(), option) != args.end();
          };
          record.progress_shown = !given("--quiet") && !given("--plain") && !given("--no-pause");
          if (given("--plain")) record.line_end = "\n";
          record.attach_only = attach_only;
          if (record.after != real.after) return std::string("a second real run left other files");
          record.before = part_of(record.before, false);
          record.after = part_of(record.after, false);
          std::erase_if(record.opens,
                        [](const OpenRecord& o) { return in_outbound(normal_path(o.path)); });
          std::erase_if(record.writes, [](const MemoryFileSystem::Write& w) {
            return in_outbound(normal_path(w.path));
          });
          const std::string wrong = check_folder_changes(record);
          if (!wrong.empty()) return "the folder: " + wrong;
          return check_outbound_part(zone, before, real, lines.nodes, attach_only);
        },
        changed);
    return why.empty() ? why : with_args(why, args) + "\n" + folder_case.description +
                                   outbound_case.description;
  });
}

}  // namespace
}  // namespace novra
