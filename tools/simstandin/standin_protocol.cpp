#include "standin_protocol.h"

#include <cmath>
#include <cstring>
#include <fmt/format.h>

namespace standin {

namespace {

// Holds references to the packet's bytes and to the Packet being filled, so text() can add text
// faults while decoding; both must outlive the Reader.
struct Reader {
  const Bytes& bytes;
  Packet& packet;

  std::uint32_t u32(std::size_t offset) const { return readU32(bytes, offset); }
  double f64(std::size_t offset) const { return readF64(bytes, offset); }
  // Copies the four little-endian bytes into a float bit for bit, as readF64 does for doubles.
  float f32(std::size_t offset) const {
    const std::uint32_t raw = u32(offset);
    float value = 0;
    std::memcpy(&value, &raw, 4);
    return value;
  }
  // A string field: it must end within its field and be followed only by zeros. The text is
  // what a simulator would copy of it into a field of that size: up to the first NUL, and no
  // longer than the field leaves room for beside its terminator.
  std::string text(std::size_t offset, std::size_t fieldSize, const char* name) const {
    // The offsets lf_decode passes always fit, because parsePacket checked the size before
    // decoding; an empty string is only a guard.
    if (offset + fieldSize > bytes.size()) return {};
    const auto* first = reinterpret_cast<const char*>(bytes.data() + offset);
    const void* zero = std::memchr(first, 0, fieldSize);
    if (zero == nullptr) {
      packet.textFaults.push_back(fmt::format("{} is not zero-terminated within its {} bytes", name, fieldSize));
      // With no NUL, the text keeps fieldSize - 1 bytes: a 256-byte field full of letters gives
      // 255 of them, the same cut appendFixedText makes.
      return std::string(first, fieldSize - 1);
    }
    const std::size_t length = static_cast<const char*>(zero) - first;
    // Scans from the first NUL to the field's end and notes at most one fault per field, however
    // many stray bytes there are.
    for (std::size_t i = length; i < fieldSize; ++i) {
      if (first[i] != 0) {
        packet.textFaults.push_back(fmt::format("{} has bytes other than zero after its terminator", name));
        break;
      }
    }
    return std::string(first, length);
  }
};

// Only these codes are decoded; parsePacket stops at "unknown" before any size or field check.
std::string lf_operationName(std::uint32_t code) {
  switch (code) {
  case 0x01:
    return "Open";
  case 0x04:
    return "MapClientEventToSimEvent";
  case 0x05:
    return "TransmitClientEvent";
  case 0x07:
    return "AddClientEventToNotificationGroup";
  case 0x09:
    return "SetNotificationGroupPriority";
  case 0x0C:
    return "AddToDataDefinition";
  case 0x0E:
    return "RequestDataOnSimObject";
  case 0x0F:
    return "RequestDataOnSimObjectType";
  case 0x10:
    return "SetDataOnSimObject";
  case 0x17:
    return "SubscribeToSystemEvent";
  case 0x29:
    return "AICreateNonATCAircraft";
  case 0x2B:
    return "AIReleaseControl";
  case 0x2C:
    return "AIRemoveObject";
  case 0x2D:
    return "AISetAircraftFlightPlan";
  default:
    return "unknown";
  }
}

// The size the packet must have, 0 for unknown operations.
std::size_t lf_expectedSize(std::uint32_t code, const Bytes& bytes) {
  switch (code) {
  case 0x01:
    return 296;
  case 0x04:
    return 276;
  case 0x05:
    return 36;
  case 0x07:
    return 28;
  case 0x09:
    return 24;
  case 0x0C:
    return 544;
  case 0x0E:
    return 48;
  case 0x0F:
    return 32;
  case 0x10: {
    // With fewer than 36 bytes the count and unit size cannot be read, so 36 is the answer and the
    // size check refuses the packet.
    if (bytes.size() < 36) return 36;
    // Widened to 64 bits so count times unit size cannot wrap: count 1 and unit 64 give 100, the
    // size of a position packet, while 2^30 times 4 would give 36 in 32 bits.
    const std::uint64_t count = readU32(bytes, 28);
    return static_cast<std::size_t>(36 + count * readU32(bytes, 32));
  }
  case 0x17:
    return 276;
  case 0x29:
    return 344;
  case 0x2B:
    return 24;
  case 0x2C:
    return 24;
  case 0x2D:
    return 284;
  default:
    return 0;
  }
}

// Called only when the size matched the operation, so every offset it reads lies inside the
// packet; offsets count from the packet's start, so 16 is the first byte after the head.
void lf_decode(const Reader& r, Packet& p) {
  auto& f = p.fields;
  switch (p.code) {
  case 0x01: {
    f["applicationName"] = r.text(16, 256, "application name");
    const std::uint32_t tag = r.u32(276);
    f["tag"] = fmt::format("{:08x}", tag);
    // Keeps the five fixed words in the record even when they differ, so a wrong open shows what
    // was sent.
    f["values"] = {r.u32(272), r.u32(280), r.u32(284), r.u32(288), r.u32(292)};
    // Any difference becomes an error, and the simulator answers a packet with errors other than
    // the packet id only with an exception, not an open reply.
    if (r.u32(272) != 0 || tag != 0x50334400 || r.u32(280) != 5 || r.u32(284) != 3 || r.u32(288) != 0 ||
        r.u32(292) != 0)
      p.errors.push_back("open request carries other fixed values than 0, 00 44 33 50, 5, 3, 0, 0");
    break;
  }
  case 0x04:
  case 0x17:
    f["eventId"] = r.u32(16);
    // Both operations share one layout, an id at 16 and a 256-byte name at 20; only the field's
    // name in the record differs.
    f[p.code == 0x04 ? "eventName" : "systemEventName"] = r.text(20, 256, "event name");
    break;
  case 0x05:
    f["objectId"] = r.u32(16);
    f["eventId"] = r.u32(20);
    f["data"] = r.u32(24);
    f["groupId"] = r.u32(28);
    f["flags"] = r.u32(32);
    break;
  case 0x07:
    f["groupId"] = r.u32(16);
    f["eventId"] = r.u32(20);
    f["maskable"] = r.u32(24);
    if (r.u32(24) > 1) p.errors.push_back("maskable is neither 0 nor 1");
    break;
  case 0x09:
    f["groupId"] = r.u32(16);
    f["priority"] = r.u32(20);
    break;
  case 0x0C: {
    f["definitionId"] = r.u32(16);
    f["datumName"] = r.text(20, 256, "datum name");
    f["unitsName"] = r.text(276, 256, "units name");
    f["datumType"] = r.u32(532);
    const float epsilon = r.f32(536);
    f["epsilon"] = epsilon;
    f["datumId"] = r.u32(540);
    if (!std::isfinite(epsilon)) p.errors.push_back("epsilon is not a finite number");
    break;
  }
  case 0x0E:
    f["requestId"] = r.u32(16);
    f["definitionId"] = r.u32(20);
    f["objectId"] = r.u32(24);
    f["period"] = r.u32(28);
    f["flags"] = r.u32(32);
    f["origin"] = r.u32(36);
    f["interval"] = r.u32(40);
    f["limit"] = r.u32(44);
    break;
  case 0x0F:
    f["requestId"] = r.u32(16);
    f["definitionId"] = r.u32(20);
    f["radiusMeters"] = r.u32(24);
    f["objectType"] = r.u32(28);
    break;
  case 0x10: {
    f["definitionId"] = r.u32(16);
    f["objectId"] = r.u32(20);
    f["flags"] = r.u32(24);
    f["arrayCount"] = r.u32(28);
    f["unitSize"] = r.u32(32);
    // A count of 0 passes the size check, since 36 + 0 * unit is 36, so it is caught here.
    if (r.u32(28) == 0) p.errors.push_back("array count is 0");
    p.data.assign(r.bytes.begin() + 36, r.bytes.end());
    // Doubles are listed only when the block divides into 8-byte values, and only the first 64 of
    // them.
    if (p.data.size() % 8 == 0) {
      auto values = nlohmann::json::array();
      for (std::size_t i = 0; i < p.data.size() && i < 64 * 8; i += 8) values.push_back(r.f64(36 + i));
      f["doubles"] = values;
    }
    break;
  }
  case 0x29:
    f["containerTitle"] = r.text(16, 256, "container title");
    f["tailNumber"] = r.text(272, 12, "tail number");
    f["latitude"] = r.f64(284);
    f["longitude"] = r.f64(292);
    f["altitude"] = r.f64(300);
    f["pitch"] = r.f64(308);
    f["bank"] = r.f64(316);
    f["heading"] = r.f64(324);
    f["onGround"] = r.u32(332);
    f["airspeed"] = r.u32(336);
    f["requestId"] = r.u32(340);
    if (r.u32(332) > 1) p.errors.push_back("on-ground flag is neither 0 nor 1");
    break;
  case 0x2B:
  case 0x2C:
    f["objectId"] = r.u32(16);
    f["requestId"] = r.u32(20);
    break;
  case 0x2D:
    f["objectId"] = r.u32(16);
    f["flightPlanPath"] = r.text(20, 260, "flight plan path");
    f["requestId"] = r.u32(280);
    break;
  default:
    break;
  }
}

// The size passed must equal the message's final length: 12 for the head plus what the builder
// appends, e.g. 12 + 256 + 16 = 284 for openReply.
Bytes lf_head(std::uint32_t size, std::uint32_t id) {
  Bytes bytes;
  bytes.reserve(size);
  appendU32(bytes, size);
  appendU32(bytes, 35);
  appendU32(bytes, id);
  return bytes;
}

} // namespace

std::uint32_t readU32(const Bytes& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) return 0;
  // Little-endian: bytes 64 00 00 00 give 100.
  return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

double readF64(const Bytes& bytes, std::size_t offset) {
  const std::uint64_t raw =
      static_cast<std::uint64_t>(readU32(bytes, offset)) | static_cast<std::uint64_t>(readU32(bytes, offset + 4)) << 32;
  double value = 0;
  std::memcpy(&value, &raw, 8);
  return value;
}

// Never yields 0: 0xFFFFFFFF wraps to 1, and 0 (nothing seen yet) gives 1.
std::uint32_t nextPacketId(std::uint32_t previous) { return previous == 0xFFFFFFFF ? 1 : previous + 1; }

std::vector<std::string> Packet::faults() const {
  std::vector<std::string> all = errors;
  all.insert(all.end(), textFaults.begin(), textFaults.end());
  return all;
}

Packet parsePacket(const Bytes& bytes) {
  Packet p;
  // With no head to read, every number stays 0 and no fields are decoded.
  if (bytes.size() < 16) {
    p.operation = "unknown";
    p.errors.push_back(fmt::format("a packet of {} bytes is shorter than its head", bytes.size()));
    return p;
  }
  p.size = readU32(bytes, 0);
  p.version = readU32(bytes, 4);
  p.type = readU32(bytes, 8);
  p.packetId = readU32(bytes, 12);
  // Strips the four high bits: type 0xF0000010 gives code 0x10, SetDataOnSimObject.
  p.code = p.type & 0x0FFFFFFF;
  p.operation = lf_operationName(p.code);
  if (p.size != bytes.size()) p.errors.push_back("size field differs from the packet's length");
  if (p.version != 35) p.errors.push_back(fmt::format("protocol version {} instead of 35", p.version));
  // A bad type or version is noted but does not stop decoding; the simulator looks at the version
  // itself before anything else.
  if ((p.type & 0xF0000000) != 0xF0000000)
    p.errors.push_back(fmt::format("packet type {:#x} lacks 0xF0000000", p.type));
  if (p.operation == "unknown") {
    p.errors.push_back(fmt::format("unknown operation code {:#x}", p.code));
    return p;
  }
  const std::size_t expected = lf_expectedSize(p.code, bytes);
  // Returns before decoding, so the Reader never reads a packet whose layout does not match its
  // operation.
  if (expected != bytes.size()) {
    p.errors.push_back(fmt::format("{} bytes where {} takes {}", bytes.size(), p.operation, expected));
    return p;
  }
  const Reader reader{bytes, p};
  lf_decode(reader, p);
  return p;
}

void appendU32(Bytes& bytes, std::uint32_t value) {
  // Lowest byte first, matching readU32.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendI64(Bytes& bytes, std::int64_t value) {
  // Shifting the unsigned copy keeps negative values well defined.
  const auto raw = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
}

void appendF64(Bytes& bytes, double value) {
  std::uint64_t raw = 0;
  std::memcpy(&raw, &value, 8);
  appendI64(bytes, static_cast<std::int64_t>(raw));
}

void appendFixedText(Bytes& bytes, const std::string& text, std::size_t fieldSize) {
  // fieldSize must be at least 1; a text of 300 characters in a 256-byte field keeps 255 of them.
  const std::size_t length = std::min(text.size(), fieldSize - 1);
  bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  // Pads with at least one zero, so the field always holds a terminator.
  bytes.insert(bytes.end(), fieldSize - length, 0);
}

void appendVariableText(Bytes& bytes, const std::string& text) {
  // Pads to a multiple of 4 of the whole buffer, not of the text: "B738" in an empty buffer takes
  // 4 bytes, the NUL and 3 zeros, 8 in all.
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  while (bytes.size() % 4 != 0) bytes.push_back(0);
}

Bytes openReply(const std::string& name, const std::uint32_t (&version)[4]) {
  // 284 = 12 head + 256 name + 4 version words.
  Bytes bytes = lf_head(284, 2);
  appendFixedText(bytes, name, 256);
  for (const std::uint32_t v : version) appendU32(bytes, v);
  return bytes;
}

Bytes exceptionMessage(std::uint32_t exception, std::uint32_t sendId, std::uint32_t index) {
  Bytes bytes = lf_head(24, 1);
  appendU32(bytes, exception);
  appendU32(bytes, sendId);
  appendU32(bytes, index);
  return bytes;
}

Bytes quitMessage() { return lf_head(12, 3); }

Bytes eventMessage(std::uint32_t groupId, std::uint32_t eventId, std::uint32_t data) {
  Bytes bytes = lf_head(24, 4);
  appendU32(bytes, groupId);
  appendU32(bytes, eventId);
  appendU32(bytes, data);
  return bytes;
}

Bytes objectEventMessage(std::uint32_t eventId, std::uint32_t objectId, std::uint32_t objectType) {
  Bytes bytes = lf_head(28, 5);
  appendU32(bytes, noGroup);
  appendU32(bytes, eventId);
  appendU32(bytes, objectId);
  appendU32(bytes, objectType);
  return bytes;
}

Bytes filenameEventMessage(std::uint32_t eventId, const std::string& fileName) {
  Bytes bytes = lf_head(284, 6);
  appendU32(bytes, noGroup);
  appendU32(bytes, eventId);
  appendU32(bytes, 0);
  appendFixedText(bytes, fileName, 260);
  return bytes;
}

Bytes frameMessage(std::uint32_t eventId, float frameRate) {
  Bytes bytes = lf_head(28, 7);
  appendU32(bytes, noGroup);
  appendU32(bytes, eventId);
  appendU32(bytes, 0);
  std::uint32_t raw = 0;
  std::memcpy(&raw, &frameRate, 4);
  appendU32(bytes, raw);
  return bytes;
}

Bytes objectDataMessage(std::uint32_t messageId, std::uint32_t requestId, std::uint32_t objectId,
                        std::uint32_t definitionId, std::uint32_t entryNumber, std::uint32_t entryCount,
                        std::uint32_t datumCount, const Bytes& block) {
  // 40 is the 12-byte head plus seven words; the fourth of them is always written as 0, and the
  // block follows as it is.
  Bytes bytes = lf_head(static_cast<std::uint32_t>(40 + block.size()), messageId);
  appendU32(bytes, requestId);
  appendU32(bytes, objectId);
  appendU32(bytes, definitionId);
  appendU32(bytes, 0);
  appendU32(bytes, entryNumber);
  appendU32(bytes, entryCount);
  appendU32(bytes, datumCount);
  bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

} // namespace standin
