// The base header and the index records.
#include "jam/base.h"

#include "jam/format.h"

namespace novra::jam {

std::string_view reason(BaseDefect defect) {
  switch (defect) {
    case BaseDefect::kShort:
      return "base header incomplete";
    case BaseDefect::kNoSignature:
      return "no JAM signature";
  }
  return "";
}

std::variant<BaseHeader, BaseDefect> parse_base_header(std::string_view bytes) {
  if (bytes.size() < kBaseHeaderSize) return BaseDefect::kShort;
  if (bytes.substr(0, kSignature.size()) != kSignature) return BaseDefect::kNoSignature;
  // The size check above makes every word below readable.
  return BaseHeader{
      .mod_counter = *word_at(bytes, kModCounterOffset),
      .base_msg_num = *word_at(bytes, kBaseMsgNumOffset),
  };
}

std::string next_mod_counter(uint32_t mod_counter) {
  return word_bytes(mod_counter + 1);  // unsigned: wraps
}

}  // namespace novra::jam
