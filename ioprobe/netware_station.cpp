// What IOPROBE asks of the NetWare shell: whether IPX answers, this station's
// connection number and the server's revision string.
#include <array>

#include "ioprobe/ioprobe.h"
#include "platform/net/netware.h"

namespace tf {

namespace {

constexpr size_t DescriptionRoom = 512;

// The second of the NUL-terminated strings, cut at the end of the room when the
// server left it unterminated.
std::string SecondString(std::span<const uint8_t> strings) {
  size_t at = 0;
  while (at < strings.size() && strings[at] != 0) ++at;
  std::string out;
  for (++at; at < strings.size() && strings[at] != 0; ++at) out.push_back(static_cast<char>(strings[at]));
  return out;
}

}  // namespace

NetWareStation AskNetWareShell(Dos& dos) {
  NetWareStation station;
  if (!dos.netware || !dos.netware->IpxAnswers()) return station;
  station.ipxAnswers = true;
  station.connectionNumber = dos.netware->GetConnectionNumber();
  const std::array<uint8_t, 3> request = {1, 0, NetWareGetServerDescriptionStrings};
  std::array<uint8_t, 2 + DescriptionRoom> reply{};
  reply[0] = DescriptionRoom & 0xFF;
  reply[1] = DescriptionRoom >> 8;
  if (dos.netware->Request(request, reply) == NetWareOk) {
    station.serverRevision = SecondString(std::span<const uint8_t>(reply).subspan(2));
  }
  return station;
}

}  // namespace tf
