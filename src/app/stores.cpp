// The store chosen, and its scan.
#include "app/stores.h"

#include <string>

#include "app/combined_list.h"
#include "app/folder_list.h"
#include "app/jam_list.h"
#include "app/outbound_list.h"
#include "app/stored_list.h"
#include "base/text.h"

namespace novra {
namespace {

// A visitor of one function per store.
template <typename... Each>
struct PerStore : Each... {
  using Each::operator()...;
};
template <typename... Each>
PerStore(Each...) -> PerStore<Each...>;

// The outbound among the stores, if any: of several networks, its first is binkd's first
// domain line.
const OutboundStore* outbound_of(const ChosenStores& stores) {
  for (const ChosenStore& store : stores) {
    if (const auto* outbound = std::get_if<OutboundStore>(&store)) return outbound;
  }
  return nullptr;
}

}  // namespace

TitledStore titled(const ChosenStores& stores) {
  const bool with_outbound = stores.size() > 1;
  return std::visit(
      PerStore{[&](const NetmailFolder&) {
                 return with_outbound ? TitledStore::kFolderAndOutbound : TitledStore::kFolder;
               },
               [&](const JamStore&) {
                 return with_outbound ? TitledStore::kJamAndOutbound : TitledStore::kJam;
               },
               [](const OutboundStore&) { return TitledStore::kOutbound; }},
      stores.front());
}

std::optional<uint16_t> outbound_zone(const ChosenStores& stores) {
  const OutboundStore* outbound = outbound_of(stores);
  if (outbound == nullptr) return std::nullopt;
  return outbound->places.front().zone;
}

Networks outbound_networks(const ChosenStores& stores) {
  const OutboundStore* outbound = outbound_of(stores);
  return outbound != nullptr ? outbound->networks : Networks{};
}

std::string_view scanned_name(const ChosenStore& store) {
  return std::visit(
      PerStore{[](const NetmailFolder& folder) { return std::string_view(folder.path); },
               [](const JamStore& base) { return std::string_view(base.shown); },
               [](const OutboundStore& outbound) {
                 // The folder of the first network, binkd's first domain line.
                 return std::string_view(outbound.places.front().folder);
               }},
      store);
}

ScanResult scan_store(const Platform& platform, Output& out, const ChosenStore& store,
                      const Selection& selection, ScanSettings settings) {
  return std::visit(
      PerStore{[&](const NetmailFolder& folder) {
                 return scan_folder(platform, out, folder, selection, settings);
               },
               [&](const JamStore& base) {
                 return scan_jam_base(platform, out, base.path, selection, settings);
               },
               [&](const OutboundStore& outbound) {
                 // Every node's address has its zone; the first network's main zone is the
                 // node's own.
                 settings.own_zone = std::to_string(outbound.places.front().zone);
                 return scan_outbound(platform, out, outbound, selection, settings);
               }},
      store);
}

namespace {

// The stored rows of a netmail store; none, said, when it cannot be read.
std::optional<std::vector<StoredWaiting>> stored_rows(const Platform& platform, Output& out,
                                                      const ChosenStore& store,
                                                      const ListSelection& selection,
                                                      const ListSettings& settings) {
  if (const NetmailFolder* folder = std::get_if<NetmailFolder>(&store)) {
    return list_folder(platform, out, *folder, selection);
  }
  return list_jam_base(platform, out, std::get<JamStore>(store).path, selection,
                       settings.lock_wait_seconds);
}

}  // namespace

bool list_stores(const Platform& platform, Output& out, const ChosenStores& stores,
                 const std::vector<std::string>& patterns, const ListSettings& settings) {
  std::vector<std::string> upper;
  for (const std::string& pattern : patterns) upper.push_back(upper_ascii(pattern));
  const ChosenStore& first = stores.front();
  // Beside an outbound a stored message is in its networks, shown as its listing shows them.
  const OutboundStore* beside =
      stores.size() > 1 ? std::get_if<OutboundStore>(&stores.back()) : nullptr;
  const ListSelection selection(upper, settings.own_zone,
                                beside != nullptr ? beside->networks : Networks{},
                                beside != nullptr && beside->places.size() > 1);
  if (const OutboundStore* outbound = std::get_if<OutboundStore>(&first)) {
    return list_outbound(platform, out, outbound->places, outbound->networks, patterns,
                         settings.plain);
  }
  const std::optional<std::vector<StoredWaiting>> stored =
      stored_rows(platform, out, first, selection, settings);
  if (!stored) return false;
  const int64_t now = local_now(platform.clock);
  if (stores.size() == 1) {
    print_stored(out, *stored, now, settings.plain);
    return true;
  }
  // A netmail store and then the outbound: both listed, then shown side by side.
  const OutboundStore& outbound = *beside;
  const std::optional<std::vector<OutboundRow>> packed = outbound_rows(
      platform, out, outbound.places, outbound.networks, patterns, settings.plain);
  if (!packed) return false;
  for (const std::string& line : side_by_side(*stored, *packed, now, settings.plain)) {
    out.line(Say::kListing, line);
  }
  return true;
}

}  // namespace novra
