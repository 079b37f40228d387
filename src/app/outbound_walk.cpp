// The walk over an outbound's folders.
#include "app/outbound_walk.h"

#include "base/text.h"

namespace novra {
namespace {

// A process id as the private files' names carry it: 1 to 0x7FFFFFFF in at most ten digits.
std::optional<uint32_t> decimal_id(std::string_view text) {
  // The upper limit fits in 32 bits, so the narrowing cast below loses nothing.
  const std::optional<uint64_t> value = decimal_value(text, 10, 0x7FFFFFFF);
  if (!value || *value == 0) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

// "novra-PID.tmp": the run's process id.
std::optional<uint32_t> temp_owner(std::string_view name) {
  if (!name.starts_with(kOutboundTempStart) || !name.ends_with(kOutboundTempEnd)) {
    return std::nullopt;
  }
  // What is left between the two ends must be a whole id: "novra-412.tmp" gives 412, "novra-0.tmp"
  // gives nothing.
  return decimal_id(name.substr(kOutboundTempStart.size(),
                                name.size() - kOutboundTempStart.size() - kOutboundTempEnd.size()));
}

}  // namespace

const std::optional<std::string>& UnitDomain::name() const {
  static const std::optional<std::string> kNone;
  return place == nullptr ? kNone : place->domain;
}

const std::string& UnitDomain::outbound() const {
  static const std::string kNone;
  return place == nullptr ? kNone : place->folder;
}

std::pair<uint16_t, uint16_t> OutboundUnit::name_words() const {
  return point == 0 ? std::make_pair(net, node) : std::make_pair(uint16_t{0}, point);
}

std::string OutboundUnit::own_name(FileKind kind, OutboundFlavour flavour) const {
  const auto [high, low] = name_words();
  return outbound_name({high, low, kind, flavour});
}

Destination OutboundUnit::destination() const {
  return {std::to_string(net), std::to_string(node),
          point == 0 ? "" : "." + std::to_string(point), std::to_string(zone), domain.name()};
}

std::string OutboundUnit::address() const {
  std::string text = std::to_string(zone) + ":" + address_text(destination());
  if (domain.shown && domain.name()) text += "@" + *domain.name();
  return text;
}

// Reads the name from its end: the claim suffix, then the id after the last dot, then the name
// that was claimed. That name has a dot of its own, hence rfind: "0001000a.out.412" plus the
// suffix gives "0001000a.out" and 412.
std::optional<std::pair<std::string, uint32_t>> claim_of(std::string_view name) {
  if (!name.ends_with(kOutboundClaim)) return std::nullopt;
  name.remove_suffix(kOutboundClaim.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::optional<uint32_t> pid = decimal_id(name.substr(dot + 1));
  if (!pid) return std::nullopt;
  return std::make_pair(std::string(name.substr(0, dot)), *pid);
}

Result<std::vector<FolderEntry>> list_folder(FileSystem& files, int folder) {
  std::vector<FolderEntry> entries;
  for (;;) {
    Result<std::optional<FolderEntry>> entry = files.read_folder(folder);
    if (!entry.ok()) return entry.err();
    if (!*entry) break;
    entries.push_back(std::move(**entry));
  }
  return entries;
}

namespace {

// The entries of an open folder as it lists them now, through a handle of its own.
Result<std::vector<FolderEntry>> list_again(FileSystem& files, int folder) {
  const Result<int> again = unless_interrupted([&] { return files.open_folder_in(folder, "."); });
  if (!again.ok()) return again.err();
  Result<std::vector<FolderEntry>> entries = list_folder(files, *again);
  files.close_folder(*again);
  return entries;
}

}  // namespace

std::optional<std::vector<UnitName>> names_now(FileSystem& files, const OutboundUnit& unit) {
  const Result<std::vector<FolderEntry>> listed = list_again(files, unit.folder.handle);
  if (!listed.ok()) return std::nullopt;
  OutboundUnits fresh;
  for (const FolderEntry& entry : *listed) {
    add_outbound_entry(fresh, unit.domain, unit.folder, unit.zone, unit.net, unit.node, entry,
                       unit.point != 0, nullptr);
  }
  const auto again = fresh.find(unit.key());
  return again == fresh.end() ? std::vector<UnitName>{} : again->second.names;
}

void add_outbound_entry(OutboundUnits& units, const UnitDomain& domain,
                        const OutboundFolder& folder, uint16_t zone,
                        uint16_t net, uint16_t node, const FolderEntry& entry,
                        bool in_point_folder, std::vector<OutboundTemp>* temps) {
  if (const std::optional<uint32_t> owner = temp_owner(entry.name)) {
    if (temps != nullptr) temps->push_back({folder.handle, entry.name, *owner});
    return;
  }
  std::string_view name = entry.name;
  if (name.ends_with(kOutboundHidden)) name.remove_suffix(kOutboundHidden.size());
  const std::optional<std::pair<std::string, uint32_t>> claim = claim_of(entry.name);
  if (claim) name = claim->first;
  if (name.size() != 12) return;
  uint16_t high = 0;
  uint16_t low = 0;
  OutboundFileName file;
  if (in_point_folder) {
    const std::optional<PointFileName> p = parse_point_file_name(name);
    if (!p) return;
    low = p->point;
    file = {p->kind, p->flavour};
  } else {
    const std::optional<OutboundName> n = parse_outbound_name(name);
    if (!n) return;
    high = n->high;
    low = n->low;
    file = {n->kind, n->flavour};
  }
  OutboundUnit unit;
  unit.domain = domain;
  unit.zone = zone;
  unit.net = in_point_folder ? net : high;
  unit.node = in_point_folder ? node : low;
  unit.point = in_point_folder ? low : 0;
  unit.folder = folder;
  OutboundUnit& at = units.try_emplace(unit.key(), std::move(unit)).first->second;
  // A hidden file's or a claimed flag's name is the address's, not one of its files.
  const bool own = name.size() == entry.name.size();
  at.names.push_back({entry.name, own ? std::optional<OutboundFileName>(file) : std::nullopt});
}

OutboundWalk::OutboundWalk(FileSystem& files, const OutboundPlaces& places)
    : files_(files), places_(places) {
  std::vector<UnitDomain> walked;
  for (std::size_t index = 0; index < places_.size(); ++index) {
    const OutboundPlace& place = places_[index];
    const UnitDomain domain{index, &place, false};
    const SysErr err = walk_place(place, domain);
    if (err != SysErr::kNone) {
      unopened.push_back({index, err});
    } else {
      walked.push_back(domain);
    }
  }
  if (walked.empty() && !unopened.empty()) folder_error = unopened.front().why;
  // One network's addresses are shown as they always were; where the configuration names the
  // folders of several, every address carries its domain, whether or not each folder is there
  // yet, so that a node's lines keep one form from run to run.
  if (places_.size() > 1) {
    for (auto& [key, unit] : units) unit.domain.shown = true;
  }
}

SysErr OutboundWalk::walk_place(const OutboundPlace& place, const UnitDomain& domain) {
  // The zone's own folder, its last name never followed: a link there is no outbound.
  const Result<int> own =
      unless_interrupted([&] { return files_.open_folder_in(kNoFolder, place.folder); });
  if (!own.ok()) return own.err();
  open_.push_back(*own);
  const OutboundFolder zone_folder{*own, place.folder + "/"};
  const Result<std::vector<FolderEntry>> own_entries = list_folder(files_, *own);
  if (!own_entries.ok()) return own_entries.err();
  collect(domain, zone_folder, place.zone, *own_entries);
  // Other zones: FOLDER.ZZZ beside it, each opened from the folder they are in.
  const std::size_t slash = place.folder.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : place.folder.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? place.folder : place.folder.substr(slash + 1);
  const Result<int> beside = unless_interrupted([&] { return files_.open_folder(parent); });
  if (!beside.ok()) return SysErr::kNone;
  const OutboundFolder in{*beside, slash == std::string::npos ? "" : parent};
  const Result<std::vector<FolderEntry>> entries = list_folder(files_, *beside);
  std::vector<std::pair<OutboundFolder, uint16_t>> zones;
  if (entries.ok()) {
    for (const FolderEntry& entry : *entries) {
      const std::optional<uint16_t> zone = parse_zone_folder_name(base, entry.name);
      if (!zone || *zone == place.zone) continue;
      if (const std::optional<OutboundFolder> folder = open_below(in, entry)) {
        zones.emplace_back(*folder, *zone);
      }
    }
  }
  files_.close_folder(*beside);
  for (const auto& [folder, zone] : zones) {
    const Result<std::vector<FolderEntry>> listed = list_folder(files_, folder.handle);
    if (!listed.ok()) {
      pass_over(folder, listed.err());
      continue;
    }
    collect(domain, folder, zone, *listed);
  }
  return SysErr::kNone;
}

void OutboundWalk::collect(const UnitDomain& domain, const OutboundFolder& folder, uint16_t zone,
                           const std::vector<FolderEntry>& entries) {
  for (const FolderEntry& entry : entries) {
    if (const std::optional<NetNode> boss = parse_point_folder_name(entry.name)) {
      const std::optional<OutboundFolder> points = open_below(folder, entry);
      if (!points) continue;
      const Result<std::vector<FolderEntry>> listed = list_folder(files_, points->handle);
      if (!listed.ok()) {
        pass_over(*points, listed.err());
        continue;
      }
      for (const FolderEntry& point_entry : *listed) {
        add_outbound_entry(units, domain, *points, zone, boss->net, boss->node, point_entry,
                           true, &temp_files);
      }
      continue;
    }
    add_outbound_entry(units, domain, folder, zone, 0, 0, entry, false, &temp_files);
  }
}

// A zone or point folder, open, that could not be listed: its nodes are passed over, named.
void OutboundWalk::pass_over(const OutboundFolder& folder, SysErr why) {
  std::string path = folder.path;
  if (path.ends_with('/')) path.pop_back();
  passed_over.emplace_back(std::move(path), why);
}

OutboundWalk::~OutboundWalk() {
  for (const int folder : open_) files_.close_folder(folder);
}

std::optional<OutboundFolder> OutboundWalk::open_below(const OutboundFolder& in,
                                                       const FolderEntry& entry) {
  const std::string path = in.path + entry.name;
  // What the listing says of the entry, or, where it says nothing, the name's own status: a link
  // is never opened.
  EntryKind kind = entry.kind;
  if (kind == EntryKind::kUnknown) {
    const Result<FileStatus> st =
        unless_interrupted([&] { return files_.stat_in(in.handle, entry.name); });
    if (!st.ok()) {
      // Gone since the listing: no folder and no nodes to pass over.
      if (st.err() != SysErr::kNoEntry) passed_over.emplace_back(path, st.err());
      return std::nullopt;
    }
    kind = st->kind;
  }
  if (kind != EntryKind::kFolder) {
    passed_over.emplace_back(path,
                             kind == EntryKind::kLink ? SysErr::kLinkLoop : SysErr::kNotFolder);
    return std::nullopt;
  }
  // Swapped for a link or a file since: the open, which follows no link, finds it.
  const Result<int> opened =
      unless_interrupted([&] { return files_.open_folder_in(in.handle, entry.name); });
  if (!opened.ok()) {
    if (opened.err() != SysErr::kNoEntry) passed_over.emplace_back(path, opened.err());
    return std::nullopt;
  }
  open_.push_back(*opened);
  return OutboundFolder{*opened, path + "/"};
}

}  // namespace novra
