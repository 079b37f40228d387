// The outbound listing.
#include "app/outbound_list.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/listing_text.h"
#include "app/outbound_look.h"
#include "app/outbound_walk.h"
#include "app/texts.h"
#include "base/text.h"
#include "bso/flow_file.h"
#include "bso/try_file.h"
#include "dos/dos_errors.h"
#include "platform/shared_file.h"

namespace novra {
namespace {

// A .hld holds the Unix time to hold the node until, as decimal digits (binkd writes no line
// end after them).
constexpr std::size_t kReadAtMost = 1 << 20;

// What one address has waiting.
struct Waiting {
  std::string address;
  std::vector<OutboundFlavour> flavours;
  int64_t packets = 0;
  int64_t packet_bytes = 0;
  int64_t listed = 0;        // lines of its flow files that are still to be sent
  int64_t listed_bytes = 0;  // of those that exist
  std::optional<int64_t> oldest;  // the modification time of its oldest packet or flow file
  bool busy = false;
  bool call = false;
  std::optional<int64_t> hold_until;
  bool has_try = false;             // a .try file is there
  std::optional<TryRecord> tries;   // what it says, when binkd wrote it
};

class Lister {
 public:
  explicit Lister(const Platform& platform) : files_(platform.files) {}

  // A regular file's status and its first bytes (up to kReadAtMost).
  struct Looked {
    FileStatus status;
    std::string bytes;
  };

  // An open for reading that follows no link: what a regular file is and holds.
  std::optional<Looked> look(const OutboundFolder& folder, const std::string& name) {
    SharedRead read =
        read_shared(files_, folder.handle, folder.path, name, kReadAtMost, ReadBound::kFirst);
    if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&read)) {
      critical(refused->err, dos_call_of(refused->call), folder.path + name);
      return std::nullopt;
    }
    SharedBytes& shared = std::get<SharedBytes>(read);
    return Looked{shared.status, std::move(shared.bytes)};
  }

  // What a name is by its own status, for a file that is only counted: a regular file's status.
  std::optional<FileStatus> entry_status(const OutboundFolder& folder, const std::string& name) {
    const SharedName named = judge_name(files_, folder.handle, name);
    if (const SharedRefusal* refused = std::get_if<SharedRefusal>(&named)) {
      critical(refused->err, dos_call_of(refused->call), folder.path + name);
      return std::nullopt;
    }
    return std::get<FileStatus>(named);
  }

  Waiting waiting(const OutboundUnit& unit) {
    outbound_ = unit.domain.outbound();
    Waiting w;
    w.address = unit.address();
    for (const UnitName& entry : unit.names) {
      const std::optional<OutboundFileName>& n = entry.file;
      if (!n) continue;
      switch (n->kind) {
        case FileKind::kBusy: w.busy = true; continue;
        case FileKind::kCall: w.call = true; continue;
        case FileKind::kHoldUntil: {
          if (const std::optional<Looked> hld = look(unit.folder, entry.name)) {
            w.hold_until = seconds_in(hld->bytes);
          }
          continue;
        }
        case FileKind::kTry: {
          const std::optional<Looked> tried = look(unit.folder, entry.name);
          if (!tried) continue;
          w.has_try = true;
          w.tries = parse_try_file(tried->bytes);
          continue;
        }
        case FileKind::kPacket:
        case FileKind::kFlow: break;
        case FileKind::kRequest: continue;
      }
      const bool flow = n->kind == FileKind::kFlow;
      // A packet is only counted: its name's own status tells its size, a link is no packet.
      std::optional<Looked> looked;
      if (flow) {
        looked = look(unit.folder, entry.name);
      } else if (const std::optional<FileStatus> named = entry_status(unit.folder, entry.name)) {
        looked = Looked{*named, {}};
      }
      if (!looked) continue;
      const FileStatus* st = &looked->status;
      const std::string& bytes = looked->bytes;
      if (std::find(w.flavours.begin(), w.flavours.end(), n->flavour) == w.flavours.end()) {
        w.flavours.push_back(n->flavour);
      }
      if (!w.oldest || st->modified < *w.oldest) w.oldest = st->modified;
      if (!flow) {
        ++w.packets;
        w.packet_bytes += st->size;
        continue;
      }
      for (const FlowLine& line : parse_flow_file(bytes).lines) {
        if (line.prefix == '~' || line.prefix == '!') continue;  // sent already
        ++w.listed;
        const Result<FileStatus> listed = files_.stat(std::string(line.path));
        if (listed.ok() && listed->kind == EntryKind::kRegular) w.listed_bytes += listed->size;
      }
    }
    std::sort(w.flavours.begin(), w.flavours.end());
    return w;
  }

 private:
  // A critical error ends the listing with the report, whose diagnostic names the file.
  void critical(SysErr err, DosCall call, const std::string& path) const {
    if (err != SysErr::kNone) throw_if_critical(err, call, Stage::kScan, {outbound_, path});
  }

  static std::optional<int64_t> seconds_in(std::string_view bytes) {
    bytes = trim_blanks(bytes);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
    const std::optional<uint64_t> value = decimal_value(bytes, 18, INT64_MAX);
    if (!value) return std::nullopt;
    return static_cast<int64_t>(*value);
  }

  FileSystem& files_;
  std::string outbound_;  // the folder of the network listed, as the run names it
};

std::string flavours_text(const Waiting& w) {
  std::string text;
  for (const OutboundFlavour f : w.flavours) {
    if (!text.empty()) text += ',';
    text += flavour_name(f);
  }
  // An address may have only flags waiting; the dash keeps its field from being empty.
  return text.empty() ? "-" : text;
}

std::string flags_text(const Waiting& w, bool plain) {
  std::string text;
  const auto add = [&](std::string_view flag, const std::string& value = "") {
    if (!text.empty()) text += ',';
    text.append(flag).append(value);
  };
  if (w.busy) add(texts::kListingBusy);
  if (w.call) add(texts::kListingCall);
  if (w.hold_until) {
    if (plain) {
      add(texts::kListingHoldUntilPlain, std::to_string(*w.hold_until));
    } else {
      add(texts::kListingHoldUntil, utc_text(*w.hold_until));
    }
  }
  // Last, as its text may hold anything, commas included.
  if (w.has_try) add(texts::listing_tries(w.tries ? &*w.tries : nullptr, plain));
  return text.empty() ? "-" : text;
}

}  // namespace

namespace {

// The addresses selected, each with what waits for it, in order.
using ListedRows = std::vector<std::pair<const OutboundUnit*, Waiting>>;

// The walk and the looks of a listing: `show` is given the rows selected and the width of the
// address column that fits them, while the walk they point into stands. False when no
// network's folder could be read.
bool walk_listed(const Platform& platform, Output& out, const OutboundPlaces& places,
                 const Networks& networks, const std::vector<std::string>& patterns,
                 const std::function<void(const ListedRows&, std::size_t)>& show) {
  const OutboundWalk walk(platform.files, places);
  if (!said_unread_folders(out, walk, places)) return false;
  std::vector<std::string> upper;
  for (const std::string& pattern : patterns) upper.push_back(upper_ascii(pattern));
  const AddressPatterns wanted(upper, networks);
  bool network_unknown_said = false;  // a node selected without its network told, said once
  Lister lister(platform);
  ListedRows rows;
  // The address column fits the longest 5D address of several networks.
  std::size_t address_width = 18;
  for (const auto& [key, unit] : walk.units) {
    if (!upper.empty()) {
      const AddressMatch match = wanted.match(unit.destination());
      if (!match.selected) continue;
      if (match.network_unknown && !network_unknown_said) {
        network_unknown_said = true;
        out.diagnostic(texts::node_network_unknown(unit.address()));
      }
    }
    rows.emplace_back(&unit, lister.waiting(unit));
    if (unit.domain.shown) {
      address_width = std::max(address_width, rows.back().second.address.size() + 1);
    }
  }
  show(rows, address_width);
  return true;
}

// An address's columns after its own.
std::string columns_of(const Waiting& w, int64_t now, bool plain) {
  const std::string age = !w.oldest ? "-"
                          : plain   ? std::to_string(std::max<int64_t>(0, now - *w.oldest))
                                    : age_text(now - *w.oldest);
  if (plain) {
    return flavours_text(w) + "\t" + std::to_string(w.packets) + "\t" +
           std::to_string(w.packet_bytes) + "\t" + std::to_string(w.listed) + "\t" +
           std::to_string(w.listed_bytes) + "\t" + age + "\t" + flags_text(w, true);
  }
  return padded(flavours_text(w), 14, false) + padded(std::to_string(w.packets), 7, true) +
         padded(std::to_string(w.packet_bytes), 10, true) +
         padded(std::to_string(w.listed), 5, true) +
         padded(std::to_string(w.listed_bytes), 12, true) + padded(age, 7, true) +
         flags_text(w, false);
}

}  // namespace

std::string outbound_heading(bool plain) {
  using namespace texts;
  if (plain) return std::string(kListingPlainFields.substr(kListingPlainFields.find('\t') + 1));
  return padded(std::string(kListingFlavours), 14, false) +
         padded(std::string(kListingPackets), 7, true) +
         padded(std::string(kListingBytes), 10, true) +
         padded(std::string(kListingFiles), 5, true) +
         padded(std::string(kListingBytes), 12, true) +
         padded(std::string(kListingOldest), 7, true) + std::string(kListingFlags);
}

std::string outbound_columns_of_nothing(bool plain) { return columns_of(Waiting{}, 0, plain); }

std::optional<std::vector<OutboundRow>> outbound_rows(const Platform& platform, Output& out,
                                                      const OutboundPlaces& places,
                                                      const Networks& networks,
                                                      const std::vector<std::string>& patterns,
                                                      bool plain) {
  const int64_t now = platform.clock.unix_time();
  std::vector<OutboundRow> listed;
  if (!walk_listed(platform, out, places, networks, patterns,
                   [&](const ListedRows& rows, std::size_t) {
                     for (const auto& [unit, w] : rows) {
                       listed.push_back({w.address, columns_of(w, now, plain)});
                     }
                   })) {
    return std::nullopt;
  }
  return listed;
}

bool list_outbound(const Platform& platform, Output& out, const OutboundPlaces& places,
                   const Networks& networks, const std::vector<std::string>& patterns,
                   bool plain) {
  const int64_t now = platform.clock.unix_time();
  return walk_listed(
      platform, out, places, networks, patterns, [&](const ListedRows& rows, std::size_t width) {
        out.line(Say::kListing,
                 plain ? std::string(texts::kListingPlainFields)
                       : padded(std::string(texts::kListingAddress), width, false) +
                             outbound_heading(false));
        std::optional<std::size_t> network;  // of the rows above
        for (const auto& [unit, w] : rows) {
          if (plain) {
            out.line(Say::kListing, w.address + "\t" + columns_of(w, now, true));
            continue;
          }
          // Each network's rows under a heading of its own: its domain and its folder.
          if (unit->domain.shown && unit->domain.name() && network != unit->domain.index) {
            out.line(Say::kListing,
                     texts::listing_network(*unit->domain.name(), unit->domain.outbound()));
          }
          network = unit->domain.index;
          out.line(Say::kListing, padded(w.address, width, false) + columns_of(w, now, false));
        }
      });
}

}  // namespace novra
