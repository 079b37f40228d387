// What waits in a netmail store (a folder of *.MSG files, a JAM base) for whom: its unsent
// messages counted per destination, whatever store holds them, and the table that shows them.
// The folder's and the base's walks are rooms of their own (folder_list.cpp, jam_list.cpp);
// both hand each unsent message to one tally.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/output.h"
#include "mail/destination.h"
#include "platform/platform.h"

namespace novra {

/// Which destinations a listing shows: every one without patterns; `own_zone` (--zone N) is
/// the zone of a stored message without an INTL line, else it has none.
///
/// Beside binkd's outbound of several networks, whose listing shows each address with its
/// domain, `in_networks` puts each destination in its network as that listing names it: a
/// destination without a domain in the one whose main zone is its zone, an alias as the
/// network it stands for; the patterns take binkd's aliases whenever `networks` are given.
class ListSelection {
 public:
  ListSelection(const std::vector<std::string>& upper_patterns, std::optional<std::string> own_zone,
                Networks networks = {}, bool in_networks = false)
      : every_(upper_patterns.empty()),
        wanted_(upper_patterns, networks),
        own_zone_(std::move(own_zone)),
        networks_(std::move(networks)),
        in_networks_(in_networks) {}

  /// Whether it selects every destination as the store gives it: none needs to be matched or
  /// put in a network.
  bool every() const { return every_ && !in_networks_; }
  bool selects(const Destination& to) const {
    return every_ || wanted_.match(to, own_zone_).selected;
  }
  const std::optional<std::string>& own_zone() const { return own_zone_; }
  /// The destination in its network, where the listing beside shows networks.
  void place_in_network(Destination& to) const {
    if (!in_networks_) return;
    if (to.domain) {
      to.domain = std::string(networks_.network_named(*to.domain));
    } else if (to.zone) {
      if (const std::optional<std::string_view> domain = networks_.domain_of_zone(*to.zone)) {
        to.domain = std::string(*domain);
      }
    }
  }

 private:
  bool every_;
  AddressPatterns wanted_;
  std::optional<std::string> own_zone_;
  Networks networks_;
  bool in_networks_;
};

/// One unsent message as a listing counts it.
struct StoredMessage {
  int64_t bytes = 0;  // what it takes in the store
  bool crash = false;
  bool hold = false;
  bool direct = false;
  int64_t files = 0;       // the files its file attach names
  int64_t file_bytes = 0;  // the bytes of those that may be looked at and exist
  std::optional<int64_t> written;  // its date written, on the writer's clock (see local_now)
};

/// The counts of a destination's unsent messages. A message with both Crash and Hold counts as
/// crash and as hold; normal is one with neither (nor Direct). `Count` is the width of the
/// counts of messages and files: a row's are 64 bits; a walk of a million messages counts in
/// 32 (jam_list.cpp), as small as they can be for counts met in no order, a few cache lines
/// apart each, and adds them to the row at its end.
template <typename Count>
struct MessageCounts {
  Count messages = 0;
  Count crash = 0;
  Count hold = 0;
  Count normal = 0;
  Count direct = 0;
  Count files = 0;
  int64_t bytes = 0;
  int64_t file_bytes = 0;
  std::optional<int64_t> oldest;  // the earliest date written
};

/// What waits for one destination.
struct StoredWaiting : MessageCounts<int64_t> {
  std::string address;  // "2:250/10.0", "250/10.5" where the zone is not known, "...@fidonet"
};

/// A part of an address text (zone, net, node, point) as the number it sorts by: a part that is
/// no number sorts after every number.
int64_t address_part_number(std::string_view text);

/// A hash of texts that looks a string up by a view of its bytes, with no string made.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

/// The unsent messages of one store, per destination, in the order of the outbound's listing:
/// zone (none first), net, node and point as numbers, then the domain.
class StoredTally {
 public:
  void add(const Destination& to, const StoredMessage& message);
  /// The row of a destination given by its parts (the point without its dot, "" for none; the
  /// domain "" for none), made at its first message; it stays where it is until take_rows.
  StoredWaiting& row(std::string_view zone, std::string_view net, std::string_view node,
                     std::string_view point, std::string_view domain);
  /// One more message in a row, or in a walk's own counts.
  template <typename Count>
  static void count(MessageCounts<Count>& row, const StoredMessage& message) {
    ++row.messages;
    row.bytes += message.bytes;
    if (message.crash) ++row.crash;
    if (message.hold) ++row.hold;
    if (message.direct) ++row.direct;
    if (!message.crash && !message.hold && !message.direct) ++row.normal;
    row.files += static_cast<Count>(message.files);
    row.file_bytes += message.file_bytes;
    if (message.written && (!row.oldest || *message.written < *row.oldest)) {
      row.oldest = message.written;
    }
  }
  /// A walk's counts added to a row.
  template <typename Count>
  static void merge(StoredWaiting& row, const MessageCounts<Count>& from) {
    row.messages += from.messages;
    row.bytes += from.bytes;
    row.crash += from.crash;
    row.hold += from.hold;
    row.normal += from.normal;
    row.direct += from.direct;
    row.files += from.files;
    row.file_bytes += from.file_bytes;
    if (from.oldest && (!row.oldest || *from.oldest < *row.oldest)) row.oldest = from.oldest;
  }
  /// Every destination in order; the tally is empty afterwards.
  std::vector<StoredWaiting> take_rows();

 private:
  // How a destination sorts: its numbers, then its address text (a part that is no number
  // sorts after every number, by its text). Worked out once per destination.
  struct Entry {
    bool zone_known = false;
    int64_t zone = 0;
    int64_t net = 0;
    int64_t node = 0;
    int64_t point = 0;
    StoredWaiting row;
  };
  // By address text: a listing of a million messages looks each one up, and sorts only the
  // destinations at the end.
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
  std::string text_;  // the address of the message added last, its buffer reused
};

/// The time now on the clock messages are dated by: the machine's local time, as seconds since
/// 1970 of its civil date and time. The clock tells the local time of day and the UTC seconds;
/// their difference is the zone's offset, taken from 11 hours behind UTC to 13 ahead.
int64_t local_now(Clock& clock);

/// The table: aligned columns under a heading, or for --plain a "#" line naming the fields and
/// then one line of tab-separated fields each, ages in seconds. `now` is local_now's.
void print_stored(Output& out, const std::vector<StoredWaiting>& rows, int64_t now, bool plain);

/// A destination's columns after its address, for the people's table or --plain, as
/// print_stored writes them; for a listing that shows them beside others.
std::string stored_columns(const StoredWaiting& row, int64_t now, bool plain);
/// The heading of those columns (after the address's), for people or --plain.
std::string stored_heading(bool plain);

/// The bytes of the files a file attach names (`attached_names`) that stand beside the message
/// in the open folder `folder`: a plain name's own status, a regular file's size. A failing
/// device ends the run.
int64_t attached_bytes(FileSystem& files, int folder, const std::vector<std::string_view>& names);

}  // namespace novra
