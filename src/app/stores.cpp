// The store chosen, and its scan.
#include "app/stores.h"

#include <string>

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
  for (const ChosenStore& store : stores) {
    // Of several networks, the first's: binkd's first domain line.
    if (const auto* outbound = std::get_if<OutboundStore>(&store)) {
      return outbound->places.front().zone;
    }
  }
  return std::nullopt;
}

Networks outbound_networks(const ChosenStores& stores) {
  for (const ChosenStore& store : stores) {
    if (const auto* outbound = std::get_if<OutboundStore>(&store)) return outbound->networks;
  }
  return {};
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

bool list_store(const Platform& platform, Output& out, const ChosenStore& store,
                const std::vector<std::string>& patterns, const ListSettings& settings) {
  std::vector<std::string> upper;
  for (const std::string& pattern : patterns) upper.push_back(upper_ascii(pattern));
  const ListSelection selection(upper, settings.own_zone);
  const auto print = [&](const std::optional<std::vector<StoredWaiting>>& rows) {
    if (!rows) return false;
    print_stored(out, *rows, local_now(platform.clock), settings.plain);
    return true;
  };
  return std::visit(
      PerStore{[&](const NetmailFolder& folder) {
                 return print(list_folder(platform, out, folder, selection));
               },
               [&](const JamStore& base) {
                 return print(list_jam_base(platform, out, base.path, selection,
                                            settings.lock_wait_seconds));
               },
               [&](const OutboundStore& outbound) {
                 return list_outbound(platform, out, outbound.places, outbound.networks, patterns,
                                     settings.plain);
               }},
      store);
}

}  // namespace novra
