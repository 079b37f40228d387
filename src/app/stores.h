// The stores a run can scan, as one value: a folder of *.MSG files, a JAM base or an outbound.
// The run chooses one from its options, or a netmail store (a folder or a base) and an outbound;
// what the header lines name and the scans follow from the choice. A store of another kind is a
// room of its own beside these, an alternative here and a row of the options table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/folder_scan.h"
#include "app/jam_scan.h"
#include "app/outbound_scan.h"
#include "app/output.h"
#include "app/scan_report.h"
#include "app/titles.h"
#include "cli/command_line.h"
#include "platform/platform.h"

namespace novra {

using ChosenStore = std::variant<NetmailFolder, JamStore, OutboundStore>;
/// The stores of a run in the order it scans them: one store, or a netmail store (a folder or a
/// base) and then an outbound, so that the messages a tosser packs next are of the flavour the
/// mail already packed was given.
using ChosenStores = std::vector<ChosenStore>;

/// What the second title line names: the store, or a netmail store and the outbound.
TitledStore titled(const ChosenStores& stores);
/// The node's own zone where the run's stores tell it: the zone of the outbound's own folder,
/// for the messages of a netmail store scanned with it that name no zone.
std::optional<uint16_t> outbound_zone(const ChosenStores& stores);
/// The networks binkd's configuration names, for every store of a run that reads it (a netmail
/// store scanned beside binkd's outbound takes each message's network from them); none without.
Networks outbound_networks(const ChosenStores& stores);
/// What the "Scanning" line shows: the folder, the base without ".jhr", the outbound's folder
/// (of its first network, where it has several).
std::string_view scanned_name(const ChosenStore& store);

/// Scans the store chosen for the messages the selection names. A failing device throws the
/// failure that ends the run.
ScanResult scan_store(const Platform& platform, Output& out, const ChosenStore& store,
                      const Selection& selection, ScanSettings settings);

/// What a listing takes beside the store and the patterns.
struct ListSettings {
  bool plain = false;
  std::optional<std::string> own_zone;  // the zone of a stored message without INTL: --zone N,
                                        // or the outbound's beside it
  int lock_wait_seconds = 60;           // how long a JAM base's header may be kept from a read
};

/// Lists what waits in the store chosen for the destinations the patterns select (every one
/// without patterns), or in a netmail store and an outbound side by side; false when a store
/// could not be read (nothing is listed then).
bool list_stores(const Platform& platform, Output& out, const ChosenStores& stores,
                 const std::vector<std::string>& patterns, const ListSettings& settings);

}  // namespace novra
