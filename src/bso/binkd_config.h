// What NOVRA takes from binkd's configuration: the outbound folder and default zone of each FTN
// domain, and the node's own addresses in each (its "address" lines); its "kill-old-bsy" line
// is checked and kept (a malformed one makes the configuration unusable, as it does for
// binkd), though no run uses its value. The reading follows binkd's own: keywords and domain
// names in any case, words split at blanks and tabs, "..." quoting (also inside a word), C
// escapes (\n, \\, \101, \x41, ...), a word starting with '#' begins a comment, and "include
// FILE" read in place, at most 8 files deep. Other keywords are binkd's business and are passed
// over.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mail/destination.h"

namespace novra {

/// "domain NAME PATH ZONE [ROOT]": the outbound of ZONE is PATH (backslashes as slashes, as
/// binkd for Unix reads them, and no trailing slash); other zones of the domain are PATH.ZZZ,
/// so the last part of PATH holds no dot.
struct BinkdDomain {
  std::string name;
  std::string outbound;
  uint32_t zone = 0;
};

/// "domain NAME alias-for OTHER": NAME is another name of OTHER, which must be defined above.
struct BinkdAlias {
  std::string name;
  std::string domain;  // the real domain's name as its own line spells it
};

/// One of the node's own addresses, as binkd keeps an "address" line's word: a 4D address with
/// its domain, "2:250/1@fidonet" (point 0 for the node itself).
struct BinkdAddress {
  uint32_t zone = 0;
  uint32_t net = 0;
  uint32_t node = 0;
  uint32_t point = 0;
  /// The real domain's name as its line spells it, where the word names a domain or an alias
  /// defined above (in any case); else the word's own text, which binkd keeps as it is. A word
  /// without one takes binkd's choice: the domain whose zone is the address's, else that of
  /// the main address, else the first domain.
  std::string domain;
};

/// A line binkd would refuse to start with.
struct BinkdConfigError {
  std::string file;
  int line = 0;
  std::string what;
};

struct BinkdConfig {
  std::vector<BinkdDomain> domains;  // in order: the first is the default one
  std::vector<BinkdAlias> aliases;
  std::vector<BinkdAddress> addresses;  // in order, each once: the first is the main address
  std::optional<uint32_t> kill_old_bsy_seconds;  // the last "kill-old-bsy" line; none: never
  std::optional<BinkdConfigError> error;          // the first error; what is above it is kept
};

/// Why an included file gave no text: it cannot be read, or its name is a symbolic link, which
/// the reader never follows.
enum class IncludeRefusal : uint8_t { kUnreadable, kSymbolicLink };
/// Reads an included file by the path as written (binkd takes a relative one from its working
/// folder): its bytes, or why there are none.
using BinkdIncludeReader =
    std::function<std::variant<std::string, IncludeRefusal>(const std::string& path)>;

BinkdConfig read_binkd_config(std::string_view text, std::string_view file_name,
                              const BinkdIncludeReader& read_include);

/// The domain of this name or alias, in any case; nothing when there is none.
const BinkdDomain* find_domain(const BinkdConfig& config, std::string_view name);

/// What the address arguments take from the configuration: each alias with the domain it names,
/// and each domain's main zone, the network of a destination that tells none (binkd's own choice
/// for an address without a domain).
Networks networks_of(const BinkdConfig& config);

/// The words of one line as binkd splits them, comments dropped and escapes resolved.
std::vector<std::string> binkd_words(std::string_view line);

/// binkd's time values: digits with an optional unit (s, m, h, d, w in any case; none is
/// seconds), repeated as in "1h30m". Nothing for zero or anything else.
std::optional<uint32_t> binkd_seconds(std::string_view text);

}  // namespace novra
