// binkd's configuration: words, escapes, the domain lines, kill-old-bsy and include.
#include "bso/binkd_config.h"

#include "base/text.h"

namespace novra {
namespace {

// binkd refuses a ninth nested include below the main file.
constexpr int kMaxIncludeDepth = 8;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte an escape stands for; `at` is just past the backslash and ends past the escape.
char escaped(std::string_view line, std::size_t& at) {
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
      unsigned value = 0;
      while (at < line.size() && hex_value(line[at]) >= 0) value = value * 16 + static_cast<unsigned>(hex_value(line[at++]));
      return static_cast<char>(value & 0xFF);
    }
    default: break;
  }
  if (c >= '0' && c <= '7') {
    unsigned value = static_cast<unsigned>(c - '0');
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

class Reader {
 public:
  explicit Reader(const BinkdIncludeReader& read_include) : read_include_(read_include) {}

  void read(std::string_view text, std::string_view file, int depth) {
    int number = 0;
    std::size_t at = 0;
    while (at < text.size() && !config_.error) {
      const std::size_t lf = text.find('\n', at);
      const std::string_view line = text.substr(at, lf == std::string_view::npos ? text.size() - at : lf - at);
      at = lf == std::string_view::npos ? text.size() : lf + 1;
      ++number;
      take_line(binkd_words(line), file, number, depth);
    }
  }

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
    } else if (equal_ignoring_case(keyword, "kill-old-bsy")) {
      const std::optional<uint32_t> seconds = words.size() == 2 ? binkd_seconds(words[1]) : std::nullopt;
      if (!seconds) return fail(file, number, "kill-old-bsy needs one time value");
      config_.kill_old_bsy_seconds = seconds;
    } else if (equal_ignoring_case(keyword, "include")) {
      if (words.size() != 2) return fail(file, number, "include needs one file name");
      if (depth >= kMaxIncludeDepth) return fail(file, number, "too many nested include commands");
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
    config_.domains.push_back({name, outbound_path(words[2]), *zone});
  }

  static std::optional<uint32_t> zone_of(std::string_view text) {
    const std::optional<uint64_t> value = decimal_value(text, 9, UINT32_MAX);
    if (!value || *value == 0) return std::nullopt;
    return static_cast<uint32_t>(*value);
  }

  const BinkdIncludeReader& read_include_;
  BinkdConfig config_;
};

}  // namespace

std::vector<std::string> binkd_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (is_blank(line[at]) || line[at] == '\r')) ++at;
    if (at >= line.size() || line[at] == '#') break;
    std::string word;
    bool quoted = false;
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
      if (number > 0xFFFFFFFFu) return std::nullopt;
    }
    uint64_t unit = 1;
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
