// The title lines are kept only in encoded form in the program's image, so that a patched
// binary cannot simply carry another name: each byte is stored XOR a rolling key.
#include "app/titles.h"

#include <array>
#include <cstddef>
#include <string>

namespace novra {
namespace {

constexpr unsigned char key_at(std::size_t i) { return static_cast<unsigned char>(0x5A + 7 * i); }

template <std::size_t N>
struct Encoded {
  std::array<unsigned char, N - 1> bytes{};
};

// Runs at compile time: the plain text never reaches the image.
template <std::size_t N>
consteval Encoded<N> encode(const char (&text)[N]) {
  Encoded<N> e;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    e.bytes[i] = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^ key_at(i));
  }
  return e;
}

template <std::size_t N>
std::string decode(const Encoded<N>& e) {
  std::string text(e.bytes.size(), '\0');
  for (std::size_t i = 0; i < e.bytes.size(); ++i) {
    text[i] = static_cast<char>(e.bytes[i] ^ key_at(i));
  }
  return text;
}

constexpr auto kTitle1 = encode("NOVRA 1.0 - Crash/Hold flags for FidoNet netmail");
constexpr auto kTitle2 = encode("Sets or strips Crash and Hold on unsent *.MSG messages");
constexpr auto kTitle2Jam = encode("Sets or strips Crash and Hold on unsent JAM messages");
constexpr auto kTitle2Outbound =
    encode("Sets or strips Crash and Hold on packed outbound mail, node by node");
constexpr auto kTitle2FolderAndOutbound =
    encode("Sets or strips Crash and Hold on unsent *.MSG messages and packed mail");
constexpr auto kTitle2JamAndOutbound =
    encode("Sets or strips Crash and Hold on unsent JAM messages and packed mail");

}  // namespace

TitleLines title_lines(TitledStore store) {
  switch (store) {
    case TitledStore::kJam: return {decode(kTitle1), decode(kTitle2Jam)};
    case TitledStore::kOutbound: return {decode(kTitle1), decode(kTitle2Outbound)};
    case TitledStore::kFolderAndOutbound:
      return {decode(kTitle1), decode(kTitle2FolderAndOutbound)};
    case TitledStore::kJamAndOutbound: return {decode(kTitle1), decode(kTitle2JamAndOutbound)};
    case TitledStore::kFolder: break;
  }
  return {decode(kTitle1), decode(kTitle2)};
}

}  // namespace novra
