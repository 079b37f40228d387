// binkd's configuration: words, escapes, the domain and address lines, kill-old-bsy and include.
#include "bso/binkd_config.h"

#include <map>
#include <set>
#include <tuple>

#include "base/text.h"

namespace novra {
namespace {

// binkd refuses a ninth nested include below the main file.
constexpr int kMaxIncludeDepth = 8;
// A node's configuration includes a few files; one that includes more than this in all is
// refused, so that whoever may write an included file cannot make a run read without end (each
// include up to a MiB, eight deep, many to a file).
constexpr int kMaxIncludes = 256;
// binkd's longest domain in an address.
constexpr std::size_t kMaxAddressDomain = 32;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte an escape stands for; `at` is just past the backslash and ends past the escape.
char escaped(std::string_view line, std::size_t& at) {
  // Needs at least one byte after the backslash; binkd_words checks that before calling, and keeps
  // a backslash that ends the line as it is.
  const char c = line[at++];
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case 'x': {
      // Takes as many hex digits as follow and keeps the low byte: \x41 is 4 * 16 + 1 = 65, and
      // \x141 gives the same byte. With no digit after the x the byte is 0.
      unsigned value = 0;
      while (at < line.size() && hex_value(line[at]) >= 0) value = value * 16 + static_cast<unsigned>(hex_value(line[at++]));
      return static_cast<char>(value & 0xFF);
    }
    default: break;
  }
  if (c >= '0' && c <= '7') {
    unsigned value = static_cast<unsigned>(c - '0');
    // At most three octal digits count, the first one included: \101 is 64 + 0 + 1 = 65, and in
    // \1012 the 2 is left as an ordinary character. \777 is 511, which the mask cuts to 255.
    for (int digits = 1; digits < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7'; ++digits) {
      value = value * 8 + static_cast<unsigned>(line[at++] - '0');
    }
    return static_cast<char>(value & 0xFF);
  }
  return c;
}

std::string outbound_path(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The last part of a folder's path: binkd refuses an outbound whose last part holds a dot, as
// its zone folders are PATH.ZZZ.
std::string_view last_part(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A number of an address: decimal digits, which binkd adds up in a 32-bit int, so a longer one
// wraps; a value that wraps to -1 is binkd's "no number" and cannot be parsed.
std::optional<uint32_t> address_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == UINT32_MAX) return std::nullopt;
  return value;
}

// A domain of an address: a letter, then letters, digits, '.', '-' and '_', 32 bytes at most.
bool is_address_domain(std::string_view text) {
  if (text.empty() || text.size() > kMaxAddressDomain || !is_ascii_letter(text[0])) return false;
  for (const char c : text) {
    if (!is_network_name_byte(c)) return false;
  }
  return true;
}

// How binkd takes a word of an "address" line.
struct AddressWord {
  enum class Form : uint8_t { kFull, kNoZone, kBad };
  Form form = Form::kBad;
  BinkdAddress address;
  bool has_domain = false;
};

// "Z:N/F[.P][@DOMAIN]"; binkd parses "N/F", "F", ".P" with their point too, and refuses them
// as less than 4D; with a domain, or anything else, it cannot parse them at all.
AddressWord address_word(std::string_view word) {
  AddressWord taken;
  const std::size_t at = word.find('@');
  std::string_view rest = word.substr(0, at);
  if (at != std::string_view::npos) {
    const std::string_view domain = word.substr(at + 1);
    if (!is_address_domain(domain)) return taken;
    taken.address.domain = std::string(domain);
    taken.has_domain = true;
  }
  std::optional<uint32_t> point = 0;
  if (const std::size_t dot = rest.find('.'); dot != std::string_view::npos) {
    point = address_number(rest.substr(dot + 1));
    rest = rest.substr(0, dot);
  }
  const std::size_t colon = rest.find(':');
  const std::size_t slash = rest.find('/');
  if (!point) return taken;
  if (colon == std::string_view::npos) {
    // Less than 4D, without a domain: "F", "N/F" or "/F" (the net of the address before), or
    // ".P" alone.
    if (taken.has_domain) return taken;
    const bool point_alone = rest.empty() && word.find('.') != std::string_view::npos;
    const bool node = slash == std::string_view::npos
                          ? address_number(rest).has_value()
                          : (slash == 0 || address_number(rest.substr(0, slash))) &&
                                address_number(rest.substr(slash + 1));
    if (point_alone || node) taken.form = AddressWord::Form::kNoZone;
    return taken;
  }
  if (slash == std::string_view::npos || slash < colon) return taken;
  const std::optional<uint32_t> zone = address_number(rest.substr(0, colon));
  const std::optional<uint32_t> net = address_number(rest.substr(colon + 1, slash - colon - 1));
  const std::optional<uint32_t> node = address_number(rest.substr(slash + 1));
  if (!zone || !net || !node) return taken;
  taken.address.zone = *zone;
  taken.address.net = *net;
  taken.address.node = *node;
  taken.address.point = *point;
  taken.form = AddressWord::Form::kFull;
  return taken;
}

class Reader {
 public:
  explicit Reader(const BinkdIncludeReader& read_include) : read_include_(read_include) {}

  void read(std::string_view text, std::string_view file, int depth) {
    int number = 0;
    std::size_t at = 0;
    // The error test also ends the outer files' loops once an included file has failed.
    while (at < text.size() && !config_.error) {
      const std::size_t lf = text.find('\n', at);
      // A CR before the LF stays in the line; binkd_words treats it as a blank outside quotes.
      const std::string_view line = text.substr(at, lf == std::string_view::npos ? text.size() - at : lf - at);
      at = lf == std::string_view::npos ? text.size() : lf + 1;
      ++number;
      take_line(binkd_words(line), file, number, depth);
    }
  }

  // Moves the result out, so it is called once, after the reading.
  BinkdConfig take() { return std::move(config_); }

 private:
  void fail(std::string_view file, int line, std::string what) {
    if (!config_.error) config_.error = BinkdConfigError{std::string(file), line, std::move(what)};
  }

  void take_line(const std::vector<std::string>& words, std::string_view file, int number, int depth) {
    if (words.empty()) return;
    const std::string& keyword = words[0];
    if (equal_ignoring_case(keyword, "domain")) {
      domain(words, file, number);
    } else if (equal_ignoring_case(keyword, "address")) {
      addresses(words, file, number);
    } else if (equal_ignoring_case(keyword, "kill-old-bsy")) {
      const std::optional<uint32_t> seconds = words.size() == 2 ? binkd_seconds(words[1]) : std::nullopt;
      if (!seconds) return fail(file, number, "kill-old-bsy needs one time value");
      config_.kill_old_bsy_seconds = seconds;
    } else if (equal_ignoring_case(keyword, "include")) {
      if (words.size() != 2) return fail(file, number, "include needs one file name");
      if (depth >= kMaxIncludeDepth) return fail(file, number, "too many nested include commands");
      if (++includes_ > kMaxIncludes) {
        return fail(file, number, "too many include commands (more than 256 files in all)");
      }
      const std::variant<std::string, IncludeRefusal> text = read_include_(words[1]);
      if (const IncludeRefusal* refused = std::get_if<IncludeRefusal>(&text)) {
        return fail(file, number,
                    "cannot open " + words[1] +
                        (*refused == IncludeRefusal::kSymbolicLink
                             ? ": it is a symbolic link, which is never followed: include the "
                               "file it names instead"
                             : ""));
      }
      read(std::get<std::string>(text), words[1], depth + 1);
    }
  }

  void domain(const std::vector<std::string>& words, std::string_view file, int number) {
    if (words.size() < 4) return fail(file, number, "domain needs a name, a path and a zone");
    const std::string& name = words[1];
    if (find_domain(config_, name) != nullptr) return fail(file, number, "domain " + name + " is defined twice");
    if (equal_ignoring_case(words[2], "alias-for")) {
      if (words.size() != 4) return fail(file, number, "domain alias-for takes one domain");
      const BinkdDomain* real = find_domain(config_, words[3]);
      if (real == nullptr) return fail(file, number, "domain " + words[3] + " is not defined above");
      config_.aliases.push_back({name, real->name});
      return;
    }
    if (words.size() > 5) return fail(file, number, "domain takes at most a root domain after the zone");
    const std::optional<uint32_t> zone = zone_of(words[3]);
    if (!zone) return fail(file, number, "the zone of domain " + name + " is not a number above 0");
    std::string outbound = outbound_path(words[2]);
    if (last_part(outbound).find('.') != std::string_view::npos) {
      return fail(file, number, "the outbound of domain " + name + " ends in a name with a dot");
    }
    first_of_zone_.emplace(*zone, name);
    config_.domains.push_back({name, std::move(outbound), *zone});
  }

  // "address Z:N/F[.P][@DOMAIN] ...": the node's own addresses, each kept once.
  void addresses(const std::vector<std::string>& words, std::string_view file, int number) {
    if (words.size() < 2) return fail(file, number, "address needs at least one address");
    for (std::size_t i = 1; i < words.size(); ++i) {
      AddressWord taken = address_word(words[i]);
      switch (taken.form) {
        case AddressWord::Form::kFull: break;
        case AddressWord::Form::kNoZone:
          return fail(file, number, words[i] + ": must be at least a 4D address");
        case AddressWord::Form::kBad:
          return fail(file, number, words[i] + ": the address cannot be parsed");
      }
      BinkdAddress& address = taken.address;
      if (taken.has_domain) {
        if (const BinkdDomain* named = find_domain(config_, address.domain)) {
          address.domain = named->name;
        }
      } else {
        if (config_.domains.empty()) {
          return fail(file, number, "at least one domain must be defined first");
        }
        address.domain = default_domain(address.zone);
      }
      const bool added =
          known_addresses_
              .emplace(address.zone, address.net, address.node, address.point, address.domain)
              .second;
      if (added) config_.addresses.push_back(std::move(address));
    }
  }

  // binkd's domain for an address without one: the first whose zone is the address's, else the
  // main address's, else the first domain.
  std::string default_domain(uint32_t zone) const {
    if (const auto found = first_of_zone_.find(zone); found != first_of_zone_.end()) {
      return found->second;
    }
    if (!config_.addresses.empty()) return config_.addresses.front().domain;
    return config_.domains.front().name;
  }

  static std::optional<uint32_t> zone_of(std::string_view text) {
    // Nine digits reach at most 999999999, which fits in 32 bits. Leading zeros count towards the
    // nine.
    const std::optional<uint64_t> value = decimal_value(text, 9, UINT32_MAX);
    if (!value || *value == 0) return std::nullopt;
    return static_cast<uint32_t>(*value);
  }

  const BinkdIncludeReader& read_include_;
  BinkdConfig config_;
  int includes_ = 0;  // include lines read, in every file
  // The addresses kept, and the first domain of each zone: a file of a MiB may hold many.
  std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, std::string>> known_addresses_;
  std::map<uint32_t, std::string> first_of_zone_;
};

}  // namespace

std::vector<std::string> binkd_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (is_blank(line[at]) || line[at] == '\r')) ++at;
    // A # is a comment only where a word would start: a#b stays one word.
    if (at >= line.size() || line[at] == '#') break;
    std::string word;
    bool quoted = false;
    // Quotes switch blanks on and off as ordinary characters and are dropped themselves, so a"b
    // c"d is the one word ab cd, and "" gives an empty word. A quote left open runs to the end of
    // the line.
    while (at < line.size() && (quoted || !(is_blank(line[at]) || line[at] == '\r'))) {
      const char c = line[at++];
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && at < line.size()) {
        word += escaped(line, at);
      } else {
        word += c;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<uint32_t> binkd_seconds(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t total = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    uint64_t number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      number = number * 10 + static_cast<uint64_t>(text[at++] - '0');
      // Checked after each digit, so number stays within 32 bits and neither the next step nor the
      // product with the largest unit can overflow 64 bits.
      if (number > 0xFFFFFFFFu) return std::nullopt;
    }
    uint64_t unit = 1;
    // Only the last number can lack a unit, since any character after the digits is taken as one.
    // 1h30m is 3600 + 1800 = 5400, and 1h30 is 3630.
    if (at < text.size()) {
      switch (upper_ascii(text[at++])) {
        case 'S': unit = 1; break;
        case 'M': unit = 60; break;
        case 'H': unit = 3600; break;
        case 'D': unit = 86400; break;
        case 'W': unit = 604800; break;
        default: return std::nullopt;
      }
    }
    total += number * unit;
    if (total > 0xFFFFFFFFu) return std::nullopt;
  }
  if (total == 0) return std::nullopt;
  return static_cast<uint32_t>(total);
}

BinkdConfig read_binkd_config(std::string_view text, std::string_view file_name,
                              const BinkdIncludeReader& read_include) {
  Reader reader(read_include);
  reader.read(text, file_name, 0);
  return reader.take();
}

Networks networks_of(const BinkdConfig& config) {
  Networks networks;
  for (const BinkdAlias& alias : config.aliases) {
    networks.aliases.push_back({alias.name, alias.domain});
  }
  for (const BinkdDomain& domain : config.domains) {
    networks.main_zones.push_back({std::to_string(domain.zone), domain.name});
  }
  return networks;
}

const BinkdDomain* find_domain(const BinkdConfig& config, std::string_view name) {
  for (const BinkdAlias& alias : config.aliases) {
    if (equal_ignoring_case(alias.name, name)) {
      // From here on the search uses the real domain's name. The pointer returned below points
      // into config.domains and is valid only while that vector is unchanged.
      name = alias.domain;
      break;
    }
  }
  for (const BinkdDomain& domain : config.domains) {
    if (equal_ignoring_case(domain.name, name)) return &domain;
  }
  return nullptr;
}

}  // namespace novra
