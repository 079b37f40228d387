// The walk over an outbound: the zone folder, its DIR.ZZZ siblings and the point folders, each
// file name read and put with the address it belongs to. Shared by the flavour change and the
// listing; reads folder listings only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/outbound_scan.h"
#include "bso/outbound_name.h"
#include "mail/destination.h"
#include "platform/platform.h"

namespace novra {

// Names NOVRA gives files of its own in an outbound; binkd and CrashMail take none of them.
inline constexpr std::string_view kOutboundHidden = ".novra";      // a file being merged
inline constexpr std::string_view kOutboundClaim = ".claim";       // FLAG.PID.claim
inline constexpr std::string_view kOutboundTempStart = "novra-";   // novra-PID.tmp
inline constexpr std::string_view kOutboundTempEnd = ".tmp";

/// A file name of the outbound read: its kind and flavour.
struct OutboundFileName {
  FileKind kind = FileKind::kPacket;
  OutboundFlavour flavour = OutboundFlavour::kNormal;
};

/// One address of the outbound and the names of its files, as the listing gave them.
struct OutboundUnit {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  std::string folder;  // ending in "/"
  std::vector<FolderEntry> names;

  auto key() const { return std::make_tuple(zone, net, node, point); }
  /// The name of a file of this address, lower case as binkd writes it.
  std::string own_name(FileKind kind, OutboundFlavour flavour) const;
  /// What a name of this address's folder is, for this address.
  std::optional<OutboundFileName> parse(std::string_view name) const;
  Destination destination() const;
  /// "2:250/2.0", "2:250/2.5".
  std::string address() const;
};

/// Every address found, in the order of zone, net, node and point.
using OutboundUnits = std::map<std::tuple<uint16_t, uint16_t, uint16_t, uint16_t>, OutboundUnit>;

struct OutboundWalk {
  OutboundUnits units;
  /// Private files of NOVRA runs (novra-PID.tmp), by path, with the run's process id.
  std::vector<std::pair<std::string, uint32_t>> temp_files;
  SysErr folder_error = SysErr::kNone;  // the zone's own folder could not be listed
};

OutboundWalk walk_outbound(FileSystem& files, const OutboundPlace& place);

/// Puts one entry of a zone folder (net and node 0) or of a point folder with the address it
/// belongs to: its own name, a hidden one's, or a claimed flag's. A private file goes to `temps`
/// when given.
void add_outbound_entry(OutboundUnits& units, const std::string& folder, uint16_t zone,
                        uint16_t net, uint16_t node, const FolderEntry& entry,
                        bool in_point_folder,
                        std::vector<std::pair<std::string, uint32_t>>* temps);

/// A folder's entries; the error when it cannot be listed.
Result<std::vector<FolderEntry>> list_folder(FileSystem& files, const std::string& path);

/// "FLAG.PID.claim": a dead run's flag taken over by run PID; the flag's name and PID.
std::optional<std::pair<std::string, uint32_t>> claim_of(std::string_view name);

}  // namespace novra
