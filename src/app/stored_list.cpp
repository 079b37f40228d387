// The tally of a netmail store's unsent messages and its table.
#include "app/stored_list.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <tuple>

#include "app/listing_text.h"
#include "app/texts.h"
#include "dos/dos_errors.h"
#include "mail/attached_files.h"

namespace novra {
namespace {

std::string age_field(const StoredWaiting& row, int64_t now, bool plain) {
  if (!row.oldest) return "-";
  const int64_t age = now - *row.oldest;
  // A message dated ahead of `now` gives a negative age, which --plain writes as 0. With `now`
  // 1000 and the oldest at 940 the field is 60.
  return plain ? std::to_string(age < 0 ? 0 : age) : age_text(age);
}

}  // namespace

int64_t address_part_number(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number has to fill the whole text: "10" gives 10, while "10a" stops before its end, an
  // empty text holds no number and one past 64 bits overflows. These three give the largest value,
  // which sorts last.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::numeric_limits<int64_t>::max();
  }
  return value;
}

void StoredTally::add(const Destination& to, const StoredMessage& message) {
  // A destination's point carries its dot, which row() does not take: ".5" is passed on as "5". An
  // empty point is kept from substr(1), which would throw on it.
  const std::string_view point =
      to.point.empty() ? std::string_view() : std::string_view(to.point).substr(1);
  count(row(to.zone ? std::string_view(*to.zone) : std::string_view(), to.net, to.node, point,
            to.domain ? std::string_view(*to.domain) : std::string_view()),
        message);
}

StoredWaiting& StoredTally::row(std::string_view zone, std::string_view net,
                                std::string_view node, std::string_view point,
                                std::string_view domain) {
  // "ZONE:NET/NODE.POINT@DOMAIN", as the outbound's listing writes a node's address. Made for
  // every message: its parts are copied in place, with no step of its own for each.
  if (point.empty()) point = "0";
  // The exact length, since `put` checks no bounds: "2:250/10.0" takes 1+1+3+1+2+1+1 = 10 bytes. A
  // separator added below has to be added to this sum too.
  const std::size_t size = zone.size() + (zone.empty() ? 0 : 1) + net.size() + 1 + node.size() +
                           1 + point.size() + domain.size() + (domain.empty() ? 0 : 1);
  if (text_.size() < size) text_.resize(size);
  char* at = text_.data();
  const auto put = [&at](std::string_view part) {
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  };
  if (!zone.empty()) {
    put(zone);
    *at++ = ':';
  }
  put(net);
  *at++ = '/';
  put(node);
  *at++ = '.';
  put(point);
  if (!domain.empty()) {
    *at++ = '@';
    put(domain);
  }
  const std::string_view text(text_.data(), size);
  auto found = entries_.find(text);
  if (found == entries_.end()) {
    // The parts become numbers here alone, at a destination's first message. A missing zone leaves
    // `zone_known` false, which sorts it before a zone given as 0.
    Entry entry{!zone.empty(),
                zone.empty() ? 0 : address_part_number(zone),
                address_part_number(net),
                address_part_number(node),
                address_part_number(point),
                StoredWaiting{}};
    entry.row.address = std::string(text);
    // An unordered_map keeps its elements in place when it rehashes, so the reference returned
    // stays good while other destinations are added. The key is a copy of its own, apart from the
    // address that take_rows moves out.
    found = entries_.emplace(std::string(text), std::move(entry)).first;
  }
  return found->second.row;
}

std::vector<StoredWaiting> StoredTally::take_rows() {
  std::vector<Entry*> sorted;
  sorted.reserve(entries_.size());
  for (auto& [text, entry] : entries_) sorted.push_back(&entry);
  // Numbers are compared before text, so node 9 comes before node 10. The address settles ties,
  // such as two domains with the same numbers; as it is read here, the rows are moved out only
  // after the sort.
  std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
    return std::tie(a->zone_known, a->zone, a->net, a->node, a->point, a->row.address) <
           std::tie(b->zone_known, b->zone, b->net, b->node, b->point, b->row.address);
  });
  std::vector<StoredWaiting> rows;
  rows.reserve(sorted.size());
  for (Entry* entry : sorted) rows.push_back(std::move(entry->row));
  entries_.clear();
  return rows;
}

int64_t local_now(Clock& clock) {
  const int64_t utc = clock.unix_time();
  const LocalTime local = clock.local_time();
  const int64_t of_day = local.hour * 3600 + local.minute * 60 + local.second;
  const int64_t utc_of_day = ((utc % 86400) + 86400) % 86400;
  // The difference of two times of day is the offset or a day off it: it is taken from 11
  // hours behind UTC to 13 ahead (New Zealand's summer time), so that the two or three zones
  // past that read a day off. Offsets are whole quarters of an hour.
  int64_t offset = of_day - utc_of_day;
  // Rounds to the nearest quarter hour, which absorbs a second that ticks over between the two
  // clock reads: 7201 + 450 = 7651, and 7651 / 900 * 900 = 7200. Division cuts toward zero, so a
  // negative offset has 450 subtracted instead.
  offset = (offset >= 0 ? offset + 450 : offset - 450) / 900 * 900;
  if (offset > 13 * 3600) offset -= 86400;
  // UTC 23:30 against local 01:30 gives 5400 - 84600 = -79200; a day added makes 7200, two hours
  // ahead.
  if (offset <= -11 * 3600) offset += 86400;
  return utc + offset;
}

std::string stored_heading(bool plain) {
  using namespace texts;
  if (plain) return std::string(kStoredListingPlainFields);
  // The widths are repeated in stored_columns in the same order; change the two together, or the
  // headings no longer stand over their numbers.
  return padded(std::string(kListingMessages), 8, true) +
         padded(std::string(kListingBytes), 10, true) +
         padded(std::string(kListingCrash), 5, true) +
         padded(std::string(kListingHold), 5, true) +
         padded(std::string(kListingNormal), 6, true) +
         padded(std::string(kListingDirect), 6, true) +
         padded(std::string(kListingFiles), 5, true) +
         padded(std::string(kListingBytes), 12, true) +
         padded(std::string(kListingOldest), 7, true);
}

std::string stored_columns(const StoredWaiting& row, int64_t now, bool plain) {
  const std::string age = age_field(row, now, plain);
  if (plain) {
    // Eight numbers of at most 20 digits and their tabs.
    char fields[8 * 21];
    char* at = fields;
    for (const int64_t n : {row.messages, row.bytes, row.crash, row.hold, row.normal, row.direct,
                            row.files, row.file_bytes}) {
      // The 20 characters allowed for a number include its sign, so to_chars has room for any
      // value and its error is not looked at. A field added to this list needs the 8 in the
      // buffer's size raised.
      at = std::to_chars(at, fields + sizeof fields, n).ptr;
      *at++ = '\t';
    }
    return std::string(fields, at) + age;
  }
  return padded(std::to_string(row.messages), 8, true) +
         padded(std::to_string(row.bytes), 10, true) + padded(std::to_string(row.crash), 5, true) +
         padded(std::to_string(row.hold), 5, true) + padded(std::to_string(row.normal), 6, true) +
         padded(std::to_string(row.direct), 6, true) + padded(std::to_string(row.files), 5, true) +
         padded(std::to_string(row.file_bytes), 12, true) + padded(age, 7, true);
}

void print_stored(Output& out, const std::vector<StoredWaiting>& rows, int64_t now, bool plain) {
  // The last column's blank is no part of a line.
  const auto trimmed = [](std::string line) {
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  };
  if (plain) {
    out.line(Say::kListing,
             "#" + std::string(texts::kListingAddress) + "\t" + stored_heading(true));
  } else {
    out.line(Say::kListing,
             trimmed(padded(std::string(texts::kListingAddress), 18, false) +
                     stored_heading(false)));
  }
  for (const StoredWaiting& row : rows) {
    // Escaped before it is padded, so that the width counts what is printed. A tab inside an
    // address becomes "^I" and cannot split a --plain line into more fields.
    const std::string address = texts::shown(row.address);
    if (plain) {
      out.line(Say::kListing, address + "\t" + stored_columns(row, now, true));
    } else {
      out.line(Say::kListing,
               trimmed(padded(address, 18, false) + stored_columns(row, now, false)));
    }
  }
}

int64_t attached_bytes(FileSystem& files, int folder, const std::vector<std::string_view>& names) {
  int64_t bytes = 0;
  for (const std::string_view name : names) {
    if (!names_file_beside(name)) continue;
    const Result<FileStatus> st =
        unless_interrupted([&] { return files.stat_in(folder, std::string(name)); });
    throw_if_critical(st.err(), DosCall::kSearch, Stage::kScan);
    if (st.ok() && st->kind == EntryKind::kRegular) bytes += st->size;
  }
  return bytes;
}

}  // namespace novra
