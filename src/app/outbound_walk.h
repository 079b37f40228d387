// The walk over an outbound: for each network (binkd's domain) its zone folder, the DIR.ZZZ
// siblings and the point folders, each opened once without following a link and kept open for
// the run, each file name read and put with the address it belongs to. Shared by the flavour
// change and the listing; reads folder listings only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bso/outbound_name.h"
#include "mail/destination.h"
#include "platform/platform.h"

namespace novra {

/// Where one network's outbound is: the folder of its main zone (its other zones are the
/// folders FOLDER.ZZZ beside it), that zone, and the network's name where binkd's configuration
/// gives it (its domain line's own spelling; none for --outbound DIR).
struct OutboundPlace {
  std::string folder;
  uint16_t zone = 0;
  std::optional<std::string> domain;
};

/// The outbound of a run: one place per network, in the order of binkd's domain lines, no
/// folder twice.
using OutboundPlaces = std::vector<OutboundPlace>;

/// The network an address of the outbound is in: its place in the run's list, kept by the walk
/// (its domain, and its folder, which names the outbound in texts).
struct UnitDomain {
  std::size_t index = 0;
  const OutboundPlace* place = nullptr;
  bool shown = false;  // its addresses are shown with "@" and the domain: the run's outbound
                       // is the folders of more than one network

  const std::optional<std::string>& name() const;
  const std::string& outbound() const;
};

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

/// A folder of the outbound, open for the run: every name in it is used through its handle, so
/// that a folder renamed and a link put in its place meanwhile changes nothing. The path (ending
/// in "/") names it in texts, and for the platforms that open names by path.
struct OutboundFolder {
  int handle = kNoFolder;
  std::string path;
};

/// A name of an address's folder, read once as the listing gave it: what it is, when it is one
/// of the address's own files (a hidden file or a claimed flag is none).
struct UnitName {
  std::string name;
  std::optional<OutboundFileName> file;
};

/// One address of the outbound and the names of its files, as the listing gave them.
struct OutboundUnit {
  UnitDomain domain;
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  OutboundFolder folder;
  std::vector<UnitName> names;

  auto key() const { return std::make_tuple(domain.index, zone, net, node, point); }
  /// The two hex words its names begin with: net and node, or 0 and the point in a point folder.
  std::pair<uint16_t, uint16_t> name_words() const;
  /// The name of a file of this address, lower case as binkd writes it.
  std::string own_name(FileKind kind, OutboundFlavour flavour) const;
  Destination destination() const;
  /// "2:250/2.0", "2:250/2.5"; "21:1/100.0@fsxnet" where the domain is shown.
  std::string address() const;
};

/// Every address found, in the order of the networks, then of zone, net, node and point.
using OutboundUnits =
    std::map<std::tuple<std::size_t, uint16_t, uint16_t, uint16_t, uint16_t>, OutboundUnit>;

/// A private file of a NOVRA run (novra-PID.tmp) and the run's process id.
struct OutboundTemp {
  int folder = kNoFolder;
  std::string name;
  uint32_t owner = 0;
};

/// A network's folder that could not be opened or listed.
struct UnopenedPlace {
  std::size_t index = 0;
  SysErr why = SysErr::kNone;
};

/// The outbound's folders opened and listed, each once: a link or a file where a zone or a
/// point folder is expected is never opened, only named in `passed_over`, and so is one that
/// cannot be opened or listed. The folders stay open until the walk goes.
class OutboundWalk {
 public:
  OutboundWalk(FileSystem& files, const OutboundPlaces& places);
  ~OutboundWalk();
  OutboundWalk(const OutboundWalk&) = delete;
  OutboundWalk& operator=(const OutboundWalk&) = delete;

  OutboundUnits units;  // each pointing at its place in `places`
  std::vector<OutboundTemp> temp_files;
  /// No network's own folder could be opened or listed: the first one's error.
  SysErr folder_error = SysErr::kNone;
  /// Each network's own folder that could not be opened or listed, in the places' order.
  std::vector<UnopenedPlace> unopened;
  /// Zone and point folders that are a link (kLinkLoop) or no folder (kNotFolder), or that
  /// could not be opened or listed (what the system said), by path.
  std::vector<std::pair<std::string, SysErr>> passed_over;

 private:
  /// One network's folders; the error when its own folder could not be opened or listed.
  SysErr walk_place(const OutboundPlace& place, const UnitDomain& domain);
  /// The names of a zone folder by address, and those of its point folders.
  void collect(const UnitDomain& domain, const OutboundFolder& folder, uint16_t zone,
               const std::vector<FolderEntry>& entries);
  /// A folder named in an open folder, opened as a folder of the outbound; none when it is
  /// passed over or is gone.
  std::optional<OutboundFolder> open_below(const OutboundFolder& in, const FolderEntry& entry);
  /// An open zone or point folder that could not be listed, named in `passed_over`.
  void pass_over(const OutboundFolder& folder, SysErr why);

  FileSystem& files_;
  const OutboundPlaces places_;  // the places the units point at, as long as the walk lasts
  std::vector<int> open_;        // the folder handles, closed with the walk
};

/// Puts one entry of a zone folder (net and node 0) or of a point folder with the address it
/// belongs to: its own name, a hidden one's, or a claimed flag's. A private file goes to `temps`
/// when given.
void add_outbound_entry(OutboundUnits& units, const UnitDomain& domain,
                        const OutboundFolder& folder, uint16_t zone,
                        uint16_t net, uint16_t node, const FolderEntry& entry,
                        bool in_point_folder, std::vector<OutboundTemp>* temps);

/// The entries of an open folder, read to its end; the error when it cannot be listed.
Result<std::vector<FolderEntry>> list_folder(FileSystem& files, int folder);

/// The address's names as its folder lists them now; none when it cannot be listed.
std::optional<std::vector<UnitName>> names_now(FileSystem& files, const OutboundUnit& unit);

/// "FLAG.PID.claim": a dead run's flag taken over by run PID; the flag's name and PID.
std::optional<std::pair<std::string, uint32_t>> claim_of(std::string_view name);

}  // namespace novra
