// The adapter-status area and the node status datagrams: plain bytes in, plain bytes
// out, so that they can be checked against any datagram at all.
#include <algorithm>

#include "platform/net/netbios.h"

namespace tf {

namespace {

// The caller must make sure that at + 1 lies inside d.
uint16_t BigEndian16(std::span<const uint8_t> d, size_t at) { return uint16_t(d[at] << 8 | d[at + 1]); }

constexpr size_t HeaderSize = 12;
constexpr size_t EncodedNameSize = 34;  // length 32, the 32 half-byte letters, end 0
// 12 + 34 + 10 = 56, the offset of the first data byte, which holds the number of names.
constexpr size_t RecordData = HeaderSize + EncodedNameSize + 10;  // type, class, TTL, length
constexpr uint16_t TypeNodeStatus = 0x0021;
constexpr uint16_t ClassInternet = 0x0001;
constexpr uint16_t FlagResponse = 0x8000;
constexpr uint16_t NameFlagGroup = 0x8000;

// Reads 34 bytes from at, which the caller must have checked. Each letter from 'A' to 'P' stands
// for a half-byte from 0 to 15.
bool IsEncodedName(std::span<const uint8_t> d, size_t at) {
  if (d[at] != 32 || d[at + EncodedNameSize - 1] != 0) return false;
  for (size_t i = 1; i <= 32; ++i) {
    if (d[at + i] < 'A' || d[at + i] > 'P') return false;
  }
  return true;
}

}  // namespace

// Low byte first whatever the host's byte order: 300, which is 0x012C, is stored as 2C 01.
void SetNcbBufferLength(Ncb& ncb, uint16_t length) {
  ncb.bufferLength[0] = uint8_t(length & 0xFF);
  ncb.bufferLength[1] = uint8_t(length >> 8);
}

uint16_t NcbBufferLength(const Ncb& ncb) { return uint16_t(ncb.bufferLength[0] | ncb.bufferLength[1] << 8); }

std::array<uint8_t, 16> PermanentNodeName(uint8_t adapter) {
  std::array<uint8_t, 16> name{};
  name[15] = adapter;
  return name;
}

// Builds the whole status in a local image and then copies as much as fits, so a short area still
// gets the leading bytes. The result is NetbiosOK only if the fixed part and all the names fit;
// otherwise it is NetbiosIncomplete. More names than LocalNameTableSize are incomplete in an area
// of any size.
uint8_t FillAdapterStatus(uint8_t adapter, std::span<const NetbiosName> names, std::span<uint8_t> area) {
  std::array<uint8_t, StatusNames + LocalNameTableSize * StatusEntrySize> image{};
  image[StatusUnitId + 5] = adapter;
  // The count says how many entries the caller's area holds, so that reading by it
  // never goes past the area.
  const size_t room = area.size() > StatusNames ? (area.size() - StatusNames) / StatusEntrySize : 0;
  const size_t copied = std::min({names.size(), room, LocalNameTableSize});
  image[StatusNameCount] = uint8_t(copied);
  for (size_t i = 0; i < copied; ++i) {
    uint8_t* entry = image.data() + StatusNames + i * StatusEntrySize;
    std::copy(names[i].bytes.begin(), names[i].bytes.end(), entry);
    entry[16] = uint8_t(i + 2);  // 1 is the permanent node name
    entry[17] = uint8_t(NameRegistered | (names[i].group ? NameGroup : 0));
  }
  const size_t used = StatusNames + copied * StatusEntrySize;
  std::copy_n(image.begin(), std::min(used, area.size()), area.begin());
  return area.size() >= StatusNames && copied == names.size() ? NetbiosOK : NetbiosIncomplete;
}

std::array<uint8_t, NodeStatusRequestSize> NodeStatusRequest(uint16_t transactionId) {
  std::array<uint8_t, NodeStatusRequestSize> d{};
  d[0] = uint8_t(transactionId >> 8);
  d[1] = uint8_t(transactionId & 0xFF);
  // The low byte of the question count. The flags and the other counts stay zero, which makes this
  // a plain query.
  d[5] = 1;  // one question
  d[HeaderSize] = 32;
  // The name "*" and fifteen zero bytes, each byte as two letters from 'A'.
  d[HeaderSize + 1] = 'A' + ('*' >> 4);
  d[HeaderSize + 2] = 'A' + ('*' & 0x0F);
  for (size_t i = 3; i <= 32; ++i) d[HeaderSize + i] = 'A';
  d[HeaderSize + 33] = 0;
  d[46] = 0;
  d[47] = TypeNodeStatus;
  d[48] = 0;
  d[49] = ClassInternet;
  return d;
}

// Accepts a positive response whose answer record comes straight after the header, with its name
// written out in full. On failure names is left empty.
NodeStatusParse ParseNodeStatusReply(std::span<const uint8_t> d, uint16_t transactionId,
                                     std::vector<NetbiosName>& names) {
  names.clear();
  // At least 57 bytes, which covers all the fixed offsets read below and the count of names.
  if (d.size() < RecordData + 1) return NodeStatusParse::Short;
  if (BigEndian16(d, 0) != transactionId) return NodeStatusParse::WrongId;
  const uint16_t flags = BigEndian16(d, 2);
  const bool response = (flags & FlagResponse) != 0;
  // Other flag bits are ignored: 0x8400 is a response with opcode 0 and result 0 and passes, while
  // 0x8403 carries an error result and does not.
  const int opcode = (flags >> 11) & 0x0F;
  const int rcode = flags & 0x0F;
  if (!response || opcode != 0 || rcode != 0) return NodeStatusParse::NotAReply;
  if (BigEndian16(d, 6) < 1 || !IsEncodedName(d, HeaderSize) || BigEndian16(d, 46) != TypeNodeStatus ||
      BigEndian16(d, 48) != ClassInternet) {
    return NodeStatusParse::Malformed;
  }
  const size_t dataLength = BigEndian16(d, 54);
  const size_t count = d[RecordData];
  // The stated data must lie within the datagram, and the count byte with its entries within the
  // stated data. Bytes after the names are allowed and ignored.
  if (RecordData + dataLength > d.size() || 1 + count * StatusEntrySize > dataLength) {
    return NodeStatusParse::Malformed;
  }
  names.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = RecordData + 1 + i * StatusEntrySize;
    std::copy_n(d.begin() + at, 16, names[i].bytes.begin());
    names[i].group = (BigEndian16(d, at + 16) & NameFlagGroup) != 0;
  }
  return NodeStatusParse::OK;
}

// Pads with spaces to 15 bytes, sets the sixteenth to zero and turns lower case into upper: "ws1"
// becomes "WS1", twelve spaces and a zero. Spaces inside the text are refused. If a character is
// refused, name is left partly filled.
bool MakeStationName(std::string_view text, NetbiosName& name) {
  if (text.empty() || text.size() > 15 || text[0] == '*') return false;
  name = NetbiosName{};
  name.bytes.fill(' ');
  name.bytes[15] = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch < 33 || ch > 126) return false;
    name.bytes[i] = uint8_t(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  }
  return true;
}

}  // namespace tf
