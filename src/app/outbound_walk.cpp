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

// The names of a zone folder by address, and those of its point folders.
void collect(FileSystem& files, const std::string& folder, uint16_t zone,
             const std::vector<FolderEntry>& entries, OutboundWalk& walk) {
  for (const FolderEntry& entry : entries) {
    // A point folder's name gives the net and node of the boss. The files inside carry only the
    // point number, so both are passed down from here.
    if (const std::optional<NetNode> boss = parse_point_folder_name(entry.name)) {
      // A link is not followed, even when its name is that of a point folder.
      if (entry.kind == EntryKind::kLink) continue;
      const std::string points = folder + entry.name + "/";
      const Result<std::vector<FolderEntry>> listed = list_folder(files, points);
      // A point folder that can't be listed is skipped without recording an error, and the walk
      // goes on with the next entry.
      if (!listed.ok()) continue;
      for (const FolderEntry& point_entry : *listed) {
        add_outbound_entry(walk.units, points, zone, boss->net, boss->node, point_entry, true,
                           &walk.temp_files);
      }
      continue;
    }
    // The two zeros are placeholders: outside a point folder, net and node are read from the file
    // name itself.
    add_outbound_entry(walk.units, folder, zone, 0, 0, entry, false, &walk.temp_files);
  }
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

// A point's file has 0 in the high half of its name and the point number in the low half, since
// the folder already tells net and node.
std::string OutboundUnit::own_name(FileKind kind, OutboundFlavour flavour) const {
  return point == 0 ? outbound_name({net, node, kind, flavour})
                    : outbound_name({0, point, kind, flavour});
}

// Gives only kind and flavour. The address in the name is dropped, not compared with this unit's
// own.
std::optional<OutboundFileName> OutboundUnit::parse(std::string_view name) const {
  if (point == 0) {
    const std::optional<OutboundName> n = parse_outbound_name(name);
    if (!n) return std::nullopt;
    return OutboundFileName{n->kind, n->flavour};
  }
  const std::optional<PointFileName> n = parse_point_file_name(name);
  if (!n) return std::nullopt;
  return OutboundFileName{n->kind, n->flavour};
}

Destination OutboundUnit::destination() const {
  return {std::to_string(net), std::to_string(node),
          point == 0 ? "" : "." + std::to_string(point), std::to_string(zone)};
}

std::string OutboundUnit::address() const {
  return std::to_string(zone) + ":" + address_text(destination());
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

// All or nothing: a read that fails midway closes the folder and returns the error, not the
// entries gathered so far.
Result<std::vector<FolderEntry>> list_folder(FileSystem& files, const std::string& path) {
  const Result<int> folder = unless_interrupted([&] { return files.open_folder(path); });
  if (!folder.ok()) return folder.err();
  std::vector<FolderEntry> entries;
  for (;;) {
    Result<std::optional<FolderEntry>> entry = files.read_folder(*folder);
    if (!entry.ok()) {
      files.close_folder(*folder);
      return entry.err();
    }
    if (!*entry) break;
    entries.push_back(std::move(**entry));
  }
  files.close_folder(*folder);
  return entries;
}

void add_outbound_entry(OutboundUnits& units, const std::string& folder, uint16_t zone,
                        uint16_t net, uint16_t node, const FolderEntry& entry,
                        bool in_point_folder,
                        std::vector<std::pair<std::string, uint32_t>>* temps) {
  // Temporary files are sorted out first and never become part of a unit, even when the caller
  // passes null and doesn't want them listed.
  if (const std::optional<uint32_t> owner = temp_owner(entry.name)) {
    if (temps != nullptr) temps->emplace_back(folder + entry.name, *owner);
    return;
  }
  std::string_view name = entry.name;
  if (name.ends_with(kOutboundHidden)) name.remove_suffix(kOutboundHidden.size());
  // The claim is looked for in the full name. It must outlive `name`, which from the next line on
  // may view the string it holds.
  const std::optional<std::pair<std::string, uint32_t>> claim = claim_of(entry.name);
  if (claim) name = claim->first;
  // Eight hex digits, a dot and a three-letter extension, counted after any suffix is off.
  if (name.size() != 12) return;
  uint16_t high = 0;
  uint16_t low = 0;
  if (in_point_folder) {
    const std::optional<PointFileName> p = parse_point_file_name(name);
    if (!p) return;
    low = p->point;
  } else {
    const std::optional<OutboundName> n = parse_outbound_name(name);
    if (!n) return;
    high = n->high;
    low = n->low;
  }
  OutboundUnit unit;
  unit.zone = zone;
  unit.net = in_point_folder ? net : high;
  unit.node = in_point_folder ? node : low;
  unit.point = in_point_folder ? low : 0;
  unit.folder = folder;
  // An address seen before keeps its first unit, folder included, and only gains a name. The key
  // can be taken beside the move because the unit is moved from only inside try_emplace.
  OutboundUnit& at = units.try_emplace(unit.key(), std::move(unit)).first->second;
  // The entry is kept as found on disk, with its hidden or claim suffix.
  at.names.push_back(entry);
}

OutboundWalk walk_outbound(FileSystem& files, const OutboundPlace& place) {
  OutboundWalk walk;
  const Result<std::vector<FolderEntry>> own = list_folder(files, place.folder);
  // Only a failure on the node's own folder is reported; the other folders are optional.
  if (!own.ok()) {
    walk.folder_error = own.err();
    return walk;
  }
  collect(files, place.folder + "/", place.zone, *own, walk);
  // Other zones: FOLDER.ZZZ beside it.
  const std::size_t slash = place.folder.rfind('/');
  // The slash stays with the parent, so "/out" gives "/" and "out" rather than an empty parent.
  const std::string parent = slash == std::string::npos ? "." : place.folder.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? place.folder : place.folder.substr(slash + 1);
  const Result<std::vector<FolderEntry>> beside = list_folder(files, parent);
  if (!beside.ok()) return walk;
  for (const FolderEntry& entry : *beside) {
    const std::optional<uint16_t> zone = parse_zone_folder_name(base, entry.name);
    // The own zone was collected above, and taking it again would list its files twice.
    if (!zone || *zone == place.zone || entry.kind == EntryKind::kLink) continue;
    // Without a slash in the place, the "." is left out, so these paths have the same form as the
    // own folder's.
    const std::string folder = (slash == std::string::npos ? "" : parent) + entry.name;
    const Result<std::vector<FolderEntry>> listed = list_folder(files, folder);
    if (listed.ok()) collect(files, folder + "/", *zone, *listed, walk);
  }
  return walk;
}

}  // namespace novra
