// Stored and packed mail side by side: the two lists joined by address.
#include "app/combined_list.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "app/listing_text.h"
#include "app/texts.h"

namespace novra {
namespace {

// How an address sorts: "ZONE:NET/NODE.POINT@DOMAIN" (the zone and the domain may be missing)
// by its numbers, a part that is no number after every number, then by its text.
using Order = std::tuple<bool, int64_t, int64_t, int64_t, int64_t, std::string>;

// The text up to the first of `stops`, taken off the front of `text`.
std::string_view take_until(std::string_view& text, std::string_view stops) {
  const std::size_t at = std::min(text.find_first_of(stops), text.size());
  const std::string_view part = text.substr(0, at);
  text.remove_prefix(std::min(at + 1, text.size()));
  return part;
}

Order order_of(const std::string& address) {
  std::string_view rest = address;
  const std::size_t colon = rest.find(':');
  const bool zoned = colon != std::string_view::npos;
  const int64_t zone = zoned ? address_part_number(rest.substr(0, colon)) : 0;
  if (zoned) rest.remove_prefix(colon + 1);
  const int64_t net = address_part_number(take_until(rest, "/"));
  const int64_t node = address_part_number(take_until(rest, "."));
  const int64_t point = address_part_number(take_until(rest, "@"));
  return {zoned, zone, net, node, point, address};
}

struct Both {
  const StoredWaiting* stored = nullptr;
  const OutboundRow* packed = nullptr;
};

}  // namespace

std::vector<std::string> side_by_side(const std::vector<StoredWaiting>& stored,
                                      const std::vector<OutboundRow>& packed, int64_t now,
                                      bool plain) {
  std::map<Order, Both> joined;
  for (const StoredWaiting& row : stored) joined[order_of(row.address)].stored = &row;
  for (const OutboundRow& row : packed) joined[order_of(row.address)].packed = &row;
  // The address column fits the longest address (a 5D one of several networks).
  std::size_t width = 18;
  for (const auto& [order, both] : joined) width = std::max(width, std::get<5>(order).size() + 1);
  const StoredWaiting nothing_stored;
  const std::string nothing_packed = outbound_columns_of_nothing(plain);
  std::vector<std::string> lines;
  lines.reserve(joined.size() + 1);
  if (plain) {
    lines.push_back("#" + std::string(texts::kListingAddress) + "\t" + stored_heading(true) +
                    "\t" + std::string(texts::kCombinedListingPackedFields));
  } else {
    lines.push_back(padded(std::string(texts::kListingAddress), width, false) +
                    stored_heading(false) + "| " + outbound_heading(false));
  }
  for (const auto& [order, both] : joined) {
    const std::string& address = std::get<5>(order);
    const std::string stored_part =
        stored_columns(both.stored != nullptr ? *both.stored : nothing_stored, now, plain);
    const std::string& packed_part = both.packed != nullptr ? both.packed->columns : nothing_packed;
    if (plain) {
      lines.push_back(texts::shown(address) + "\t" + stored_part + "\t" + packed_part);
    } else {
      lines.push_back(padded(texts::shown(address), width, false) + stored_part + "| " +
                      packed_part);
    }
  }
  return lines;
}

}  // namespace novra
