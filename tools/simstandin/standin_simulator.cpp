/*
 * Runs the simulated world and serves each client connection as a Session. serve starts two
 * threads per connection: a reader and a timer. The reader frames packets by their size field,
 * takes well-formed positions on a fast path and checks everything else with parsePacket before
 * answering it in lf_answer, so one read's replies leave in a single write. The timer thread sends
 * Frame events, repeating data and delayed object events. Aircraft live in one map under
 * worldMutex_, shared by every session and by command(), which takes the lines from standard
 * input; where both locks are needed, worldMutex_ is taken before a session's stateMutex.
 */
#include "standin_simulator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <fmt/format.h>
#include <optional>
#include <sstream>

namespace standin {

namespace {

// Exception numbers the stand-in sends.
enum : std::uint32_t {
  exceptionUnrecognizedId = 3,
  exceptionVersionMismatch = 5,
  exceptionInvalidDataSize = 19,
  exceptionCreateObjectFailed = 22,
};

// Both the size of each read and the largest size field accepted; a bigger field ends the session
// as a framing error.
constexpr std::uint32_t largestPacket = 65536;
// The definition id under which the link sends its positions.
constexpr std::uint32_t positionDefinition = 402;
// Frame timing: the start-up left out of the steady state's figures, and what counts as late.
constexpr auto warmUp = std::chrono::seconds(1);
constexpr double lateMs = 4.0;

std::string lf_lower(std::string text) {
  // Goes through unsigned char so bytes above 127 never reach tolower as negative values; names
  // and events are then compared without regard to case.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Haversine distance on a sphere of radius 6371 km: 0.001 degree of latitude comes to about 111 m.
double lf_distanceMeters(double lat1, double lon1, double lat2, double lon2) {
  constexpr double toRad = 3.14159265358979323846 / 180.0;
  const double dLat = (lat2 - lat1) * toRad;
  const double dLon = (lon2 - lon1) * toRad;
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * toRad) * std::cos(lat2 * toRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2 * 6371000.0 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// The fixed sizes of the datum types the stand-in knows; 0 for the variable-length text.
std::size_t lf_datumSize(std::uint32_t type) {
  // Types 2 and 4 take 8 bytes, as lf_block writes them as a 64-bit integer or a double; 6 is 32
  // bytes of fixed text. The 0 for type 11 makes a definition count as variable in the
  // SetDataOnSimObject size check.
  switch (type) {
  case 2:
  case 4:
    return 8;
  case 6:
    return 32;
  default:
    return 0;
  }
}

// Exactly the four types lf_block can write; AddToDataDefinition refuses any other.
bool lf_knownDatumType(std::uint32_t type) { return type == 2 || type == 4 || type == 6 || type == 11; }

Bytes lf_fromHex(const std::string& hex) {
  Bytes bytes;
  // Reads two hex digits at a time; an odd last digit is dropped, and a pair that is not hex makes
  // stoul throw out of command().
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

} // namespace

// frameRate_ and addDelayMs_ are copied out of the options because command() changes them later
// while the session threads read them.
Simulator::Simulator(Options options)
    : options_(std::move(options)), frameRate_(options_.frameRate), addDelayMs_(options_.addDelayMs) {
  Aircraft user;
  user.user = true;
  user.id = options_.userObjectId;
  user.title = options_.userTitle;
  user.atcId = options_.userAtcId;
  user.latitude = options_.userLatitude;
  user.longitude = options_.userLongitude;
  user.altitude = options_.userAltitude;
  // The user aircraft is settled before it is stored, so its onGround flag agrees with its
  // altitude from the start.
  lf_settle(user);
  aircraft_[user.id] = user;
  if (!options_.recordPath.empty()) {
    // The record is truncated on each start; a file that cannot be opened throws, and main answers
    // with ready false.
    record_.open(options_.recordPath, std::ios::out | std::ios::trunc);
    if (!record_) throw std::runtime_error("cannot write " + options_.recordPath);
  }
}

Simulator::~Simulator() { shutdown(); }

// Numbers each line under the same lock that writes it, so seq order is file order; t is seconds
// since recordStart_ rounded to the millisecond, e.g. 1.23456 becomes 1.235.
void Simulator::lf_record(const nlohmann::json& line) {
  std::lock_guard lock(recordMutex_);
  if (!record_.is_open()) return;
  nlohmann::json entry = line;
  entry["seq"] = ++recordSeq_;
  entry["t"] =
      std::round(std::chrono::duration<double>(std::chrono::steady_clock::now() - recordStart_).count() * 1000.0) /
      1000.0;
  // The replace handler puts a replacement character where client text is not valid UTF-8, where
  // dump would throw; the flush after each line keeps the file complete up to the last event while
  // the process runs.
  record_ << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  record_.flush();
}

// Returns a copy, so callers can lock each session in turn without holding sessionsMutex_.
std::vector<std::shared_ptr<Session>> Simulator::lf_sessions() {
  std::lock_guard lock(sessionsMutex_);
  return sessions_;
}

void Simulator::serve(std::unique_ptr<Link> link) {
  // Shared so that the session list and both threads keep the session alive for as long as each
  // needs it.
  auto session = std::make_shared<Session>();
  session->link = std::move(link);
  {
    std::lock_guard lock(sessionsMutex_);
    // Numbers are given under the same lock as the push, so the list stays in number order.
    session->number = nextSession_++;
    sessions_.push_back(session);
  }
  lf_record({{"event", "connect"}, {"conn", session->number}, {"transport", session->link->transport()}});
  // A refused connection gets no threads, so shutdown finds nothing to join for it.
  if (refusing_.load()) {
    session->open = false;
    session->link->drop();
    lf_record({{"event", "refused"}, {"conn", session->number}});
    return;
  }
  session->reader = std::thread([this, session] { lf_readLoop(*session); });
  session->timer = std::thread([this, session] { lf_timerLoop(*session); });
}

void Simulator::lf_readLoop(Session& session) {
  Bytes buffer;
  std::size_t start = 0;
  // Read buffer of largestPacket bytes: one read can bring several packets, or part of one.
  std::vector<std::uint8_t> chunk(largestPacket);
  std::string ending = "closed by client";
  for (bool going = true; going;) {
    const int n = session.link->read(chunk.data(), chunk.size());
    // A read of 0 means the client closed; a negative one is an error, recorded as the reason.
    if (n <= 0) {
      if (n < 0) ending = "read error";
      break;
    }
    const auto arrived = std::chrono::steady_clock::now();
    buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + n);
    // The answers to every packet of this read leave in one write, as a simulator answers a
    // burst: one write per answer (500 range replies) would keep this thread from reading
    // the next frame's positions for as long as the writes take.
    Bytes replies;
    // Works through the buffer by moving start and erases what was used only once per read; 4
    // bytes are needed before the size field can be read.
    while (buffer.size() - start >= 4) {
      const std::uint32_t size = readU32(buffer, start);
      // A size below the 16-byte head or above largestPacket leaves no way to find where the next
      // packet starts, so the session ends.
      if (size < 16 || size > largestPacket) {
        lf_record({{"event", "framing error"}, {"conn", session.number}, {"size", size}});
        ending = "framing error";
        going = false;
        break;
      }
      // A packet that has not fully arrived waits in the buffer for the next read.
      if (buffer.size() - start < size) break;
      const Bytes packet(buffer.begin() + static_cast<std::ptrdiff_t>(start),
                         buffer.begin() + static_cast<std::ptrdiff_t>(start + size));
      start += size;
      // Every packet from one read shares one arrival time.
      lf_handle(session, packet, arrived, replies);
    }
    if (!replies.empty()) lf_send(session, replies);
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
    start = 0;
  }
  // Closing first stops lf_send and the timer loop; notify wakes the timer from its wait so it can
  // see that.
  session.open = false;
  session.link->drop();
  session.wake.notify_all();
  lf_record({{"event", "disconnect"}, {"conn", session.number}, {"reason", ending}});
}

// Takes a 100-byte SetDataOnSimObject, 36 bytes of fixed part and 64 of data, on the position
// definition with one entry of 8 doubles; anything else returns false untouched.
bool Simulator::lf_fastPosition(Session& session, const Bytes& bytes, std::chrono::steady_clock::time_point arrived) {
  // Only a well-formed position for an object of the session's own; anything else takes the
  // full path, which checks, answers and flags it.
  if (bytes.size() != 100 || readU32(bytes, 0) != 100 || readU32(bytes, 4) != 35 || readU32(bytes, 8) != 0xF0000010u ||
      readU32(bytes, 16) != positionDefinition || readU32(bytes, 28) != 1 || readU32(bytes, 32) != 64)
    return false;
  const std::uint32_t packetId = readU32(bytes, 12);
  const std::uint32_t objectId = readU32(bytes, 20);
  bool sample = false;
  {
    std::lock_guard world(worldMutex_);
    std::lock_guard state(session.stateMutex);
    const auto found = aircraft_.find(objectId);
    const auto definition = session.definitions.find(positionDefinition);
    // Returns before changing any state, so lf_handle checks the same packet again from the start,
    // packet id included.
    if (packetId != nextPacketId(session.lastPacketId) || found == aircraft_.end() || found->second.user ||
        found->second.removed || found->second.createdBy != session.number || definition == session.definitions.end() ||
        definition->second.size() != 8)
      return false;
    session.lastPacketId = packetId;
    lf_positionArrived(session, arrived);
    Aircraft& a = found->second;
    // The same order of eight doubles as lf_answer's slow path and the object table's
    // lastPosition.
    double* targets[] = {&a.latitude, &a.longitude, &a.pitch,         &a.bank,
                         &a.heading,  &a.altitude,  &a.verticalSpeed, &a.airspeed};
    for (std::size_t i = 0; i < 8; ++i) *targets[i] = readF64(bytes, 36 + i * 8);
    lf_settle(a);
    ++a.positions;
    // The record keeps each object's first position and about one a second after it; the
    // last one is in the object table.
    const auto now = std::chrono::steady_clock::now();
    sample = a.positions == 1 || now - a.lastRecordedPosition >= std::chrono::seconds(1);
    if (sample) a.lastRecordedPosition = now;
  }
  if (sample && record_.is_open()) {
    // Parsed only for the lines that go to the record, about one a second per object.
    const Packet packet = parsePacket(bytes);
    lf_record({{"conn", session.number},
               {"transport", session.link->transport()},
               {"op", packet.operation},
               {"code", packet.code},
               {"size", packet.size},
               {"version", packet.version},
               {"type", fmt::format("{:#010x}", packet.type)},
               {"packetId", packet.packetId},
               {"valid", packet.valid()},
               {"errors", packet.faults()},
               {"fields", packet.fields}});
  }
  {
    // Never counted as invalid, since every check the full path makes on such a packet has passed
    // above.
    std::lock_guard lock(countMutex_);
    ++packets_;
    ++dataPackets_;
  }
  counted_.notify_all();
  return true;
}

void Simulator::lf_handle(Session& session, const Bytes& bytes, std::chrono::steady_clock::time_point arrived,
                          Bytes& joined) {
  if (lf_fastPosition(session, bytes, arrived)) return;
  Packet packet = parsePacket(bytes);
  // Only SetDataOnSimObject on the position definition counts toward frame timing.
  const bool position = packet.code == 0x10 && packet.fields.value("definitionId", 0u) == positionDefinition;
  {
    std::lock_guard lock(session.stateMutex);
    const std::uint32_t expected = nextPacketId(session.lastPacketId);
    // lastPacketId takes the received id even when it is wrong, so a skipped id is flagged once:
    // ids 1, 2, 4, 5 give one error, at 4.
    if (packet.packetId != expected)
      packet.errors.push_back(fmt::format("packet id {} where {} follows", packet.packetId, expected));
    session.lastPacketId = packet.packetId;
    if (position) lf_positionArrived(session, arrived);
  }
  std::vector<Bytes> replies;
  bool record = true;
  // A wrong version is answered before anything else; the size guard keeps a packet too short to
  // have a head from counting as a version mismatch.
  if (packet.version != 35 && bytes.size() >= 16) {
    replies.push_back(exceptionMessage(exceptionVersionMismatch, packet.packetId, 0));
  } else if (packet.errors.empty() || (packet.errors.size() == 1 && packet.errors[0].starts_with("packet id"))) {
    // lf_answer returns false only for a position left out of the record, which is still counted
    // below.
    record = lf_answer(session, packet, replies);
  } else if (packet.operation == "unknown") {
    replies.push_back(exceptionMessage(exceptionUnrecognizedId, packet.packetId, 0));
  } else {
    // Any other error, such as a wrong size or bad fixed values, is answered as an invalid data
    // size.
    replies.push_back(exceptionMessage(exceptionInvalidDataSize, packet.packetId, 0));
  }
  if (record && record_.is_open()) {
    nlohmann::json line = {{"conn", session.number},
                           {"transport", session.link->transport()},
                           {"op", packet.operation},
                           {"code", packet.code},
                           {"size", packet.size},
                           {"version", packet.version},
                           {"type", fmt::format("{:#010x}", packet.type)},
                           {"packetId", packet.packetId},
                           {"valid", packet.valid()},
                           {"errors", packet.faults()},
                           {"fields", packet.fields}};
    lf_record(line);
  }
  {
    std::lock_guard lock(countMutex_);
    ++packets_;
    if (packet.code == 0x10) ++dataPackets_;
    if (!packet.valid()) ++invalidPackets_;
  }
  counted_.notify_all();
  // Replies are added to the read's joined buffer, which lf_readLoop sends once the whole read has
  // been handled.
  for (const auto& reply : replies) joined.insert(joined.end(), reply.begin(), reply.end());
}

const Aircraft* Simulator::lf_object(std::uint32_t objectId) const {
  // Id 0 stands for the user aircraft, and a removed object counts as absent; callers hold
  // worldMutex_.
  const auto found = aircraft_.find(objectId == 0 ? options_.userObjectId : objectId);
  return found == aircraft_.end() || found->second.removed ? nullptr : &found->second;
}

// Every violation is counted, but only the first 1000 are kept for the violations command; all of
// them go to the record.
void Simulator::lf_violation(const Session& session, const Packet& packet, std::uint32_t objectId, const char* why) {
  const nlohmann::json line = {{"violation", fmt::format("{} aimed at {}", packet.operation, why)},
                               {"conn", session.number},
                               {"packetId", packet.packetId},
                               {"objectId", objectId}};
  {
    std::lock_guard lock(violationsMutex_);
    ++violationCount_;
    if (violations_.size() < 1000) violations_.push_back(line);
  }
  lf_record(line);
}

// The order of the checks picks the reason: a client aiming at id 0 gets "the user aircraft",
// since 0 maps to the user's id first.
Aircraft* Simulator::lf_target(const Session& session, const Packet& packet, std::uint32_t objectId) {
  const auto found = aircraft_.find(objectId == 0 ? options_.userObjectId : objectId);
  const char* why = nullptr;
  if (found == aircraft_.end())
    why = "an unknown object";
  else if (found->second.user)
    why = "the user aircraft";
  else if (found->second.removed)
    why = "a removed object";
  else if (found->second.createdBy != session.number)
    why = "an object the client did not create";
  if (why == nullptr) return &found->second;
  lf_violation(session, packet, objectId, why);
  return nullptr;
}

void Simulator::lf_settle(Aircraft& a) const {
  // On the ground while no more than cgHeight + 1 feet above the flat ground: were cgHeight 5, an
  // altitude of 106 over ground at 100 would be on the ground and 106.5 would not.
  a.onGround = a.altitude - options_.groundAltitude <= options_.cgHeight + 1.0;
}

void Simulator::lf_applyEvent(Aircraft& a, const std::string& eventName, std::uint32_t data) {
  // Only the three freeze events change state, matched without case; every event, freeze or not,
  // is logged under the name it was mapped with.
  const std::string name = lf_lower(eventName);
  if (name == "freeze_latitude_longitude_set") a.frozenLatLon = data != 0;
  if (name == "freeze_altitude_set") a.frozenAltitude = data != 0;
  if (name == "freeze_attitude_set") a.frozenAttitude = data != 0;
  a.events.emplace_back(eventName, data);
}

void Simulator::lf_finishFrame(const Session& session, const Session::FrameTiming& frame) {
  // A frame that brought no positions leaves no latency and no record line.
  if (!frame.open || frame.positions == 0) return;
  const double ms = std::chrono::duration<double, std::milli>(frame.lastPosition - frame.sentAt).count();
  {
    std::lock_guard lock(latencyMutex_);
    // At most a million latencies are kept; the record still gets every frame.
    if (frameLatencies_.size() < 1000000) frameLatencies_.emplace_back(ms, frame.positions);
  }
  // Every frame that brought positions: how long after its Frame left the last one came.
  lf_record(
      {{"conn", session.number}, {"frameLatencyMs", std::round(ms * 1000.0) / 1000.0}, {"positions", frame.positions}});
}

// The caller holds stateMutex; the frame before is returned so it can be finished after the locks
// are released. The new frame starts open, with no positions and its last position at its send
// time.
Session::FrameTiming Simulator::lf_frameSent(Session& session, std::chrono::steady_clock::time_point now) {
  const Session::FrameTiming finished = session.frame;
  session.frame = {true, now, now, 0};
  ++session.framesSent;
  if (session.tracing) session.tracedFrames.push_back(now);
  return finished;
}

void Simulator::lf_positionArrived(Session& session, std::chrono::steady_clock::time_point arrived) {
  // A position read before the Frame left, whose reader took the lock only after the Frame's
  // sender, answers the frame before, which is recorded already.
  if (session.frame.open && arrived >= session.frame.sentAt) {
    ++session.frame.positions;
    session.frame.lastPosition = arrived;
  }
  // Traced positions are kept whether or not they count toward the open frame.
  if (session.tracing) session.tracedPositions.push_back(arrived);
}

namespace {

// "FRAMES P50 P99 MAX" of frame times in ms; "0 0 0 0" for none.
std::string lf_latencyFigures(std::vector<double> times) {
  if (times.empty()) return "0 0 0 0";
  std::sort(times.begin(), times.end());
  // Index floor(q * n), held below n: with 10 times P50 is the sixth smallest and P99 the largest.
  auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))]; };
  return fmt::format("{} {:.3f} {:.3f} {:.3f}", times.size(), at(0.5), at(0.99), times.back());
}

} // namespace

std::string Simulator::lf_frameMatch(std::istream& counts) {
  // The last tracing session in the list is the one matched.
  std::shared_ptr<Session> traced;
  for (const auto& s : lf_sessions()) {
    std::lock_guard lock(s->stateMutex);
    if (s->tracing) traced = s;
  }
  if (!traced) return "error no frame trace";
  // The lock is held for the whole match, so neither trace grows while it is read.
  std::lock_guard lock(traced->stateMutex);
  // The client's frames answer the Frames in their order: the n-th count is the number of
  // positions it sent for the n-th Frame traced, and they arrived in that order too.
  std::vector<double> times, warm;
  std::vector<std::string> late;
  std::optional<std::chrono::steady_clock::time_point> firstSent;
  std::size_t next = 0;
  std::size_t frameIndex = 0;
  std::uint64_t count = 0;
  while (counts >> count) {
    // Stops at the first count that runs past the traced Frames or positions; later counts are
    // ignored.
    if (frameIndex >= traced->tracedFrames.size() || next + count > traced->tracedPositions.size()) break;
    if (count > 0) {
      next += count;
      const auto sent = traced->tracedFrames[frameIndex];
      // Times from a Frame leaving to the last of its positions: counts "2 0 3" end Frame 0 at
      // position 1, skip Frame 1, and end Frame 2 at position 4.
      const double ms = std::chrono::duration<double, std::milli>(traced->tracedPositions[next - 1] - sent).count();
      times.push_back(ms);
      // The warm-up runs from the first Frame that brought positions, not from the first Frame
      // traced.
      if (!firstSent) firstSent = sent;
      // The first second of positions is the start-up; what follows is the steady state.
      if (sent - *firstSent >= warmUp) warm.push_back(ms);
      // The index is the frame's place among the frames with positions, not its Frame number; only
      // 20 are listed, though lateCount counts them all.
      if (ms > lateMs && late.size() < 20) late.push_back(fmt::format("{}:{:.1f}", times.size() - 1, ms));
    }
    ++frameIndex;
  }
  const std::size_t left = traced->tracedPositions.size() - next;
  const auto lateCount = std::count_if(times.begin(), times.end(), [](double ms) { return ms > lateMs; });
  std::string answer =
      fmt::format("ok {} {} {} {}", lf_latencyFigures(times), left, lf_latencyFigures(warm), lateCount);
  for (const auto& l : late) answer += " " + l;
  return answer;
}

nlohmann::json Simulator::lf_objectTable() {
  auto table = nlohmann::json::array();
  // The lock is held while every object is copied into JSON, so the table shows one moment of the
  // world.
  std::lock_guard world(worldMutex_);
  for (const auto& [id, a] : aircraft_) {
    auto events = nlohmann::json::array();
    for (const auto& [name, data] : a.events) events.push_back({name, data});
    table.push_back(
        {{"id", id},
         {"title", a.title},
         {"atcId", a.atcId},
         {"user", a.user},
         {"createdBy", a.createdBy},
         {"createdSeq", a.createdSeq},
         {"released", a.released},
         {"frozen", {{"latlon", a.frozenLatLon}, {"altitude", a.frozenAltitude}, {"attitude", a.frozenAttitude}}},
         {"positions", a.positions},
         {"lastPosition",
          {a.latitude, a.longitude, a.pitch, a.bank, a.heading, a.altitude, a.verticalSpeed, a.airspeed}},
         {"onGround", a.onGround},
         {"events", events},
         {"flightPlan", a.flightPlan},
         {"removed", a.removed}});
  }
  return table;
}

Bytes Simulator::lf_block(const std::vector<Datum>& datums, const Aircraft& a) const {
  // Zulu figures come from the machine's UTC clock at the time of the request.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  // Windows' gmtime_s takes its arguments in the opposite order from POSIX gmtime_r.
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  const double ground = options_.groundAltitude;
  Bytes block;
  for (const auto& d : datums) {
    const std::string name = lf_lower(d.name);
    double number = 0.0;
    std::string text;
    // Names are matched without case; an unknown name yields 0 or empty text, written in whatever
    // type the datum has. Zulu time is seconds since UTC midnight (13:05:10 gives 47110), the day
    // of the year counts from 1, and the atc model is userModel only for the user aircraft.
    if (name == "plane latitude")
      number = a.latitude;
    else if (name == "plane longitude")
      number = a.longitude;
    else if (name == "plane altitude")
      number = a.altitude;
    else if (name == "plane pitch degrees")
      number = a.pitch;
    else if (name == "plane bank degrees")
      number = a.bank;
    else if (name == "plane heading degrees true")
      number = a.heading;
    else if (name == "vertical speed")
      number = a.verticalSpeed;
    else if (name == "airspeed true")
      number = a.airspeed;
    else if (name == "ground velocity")
      number = a.groundVelocity;
    else if (name == "plane alt above ground")
      number = std::max(0.0, a.altitude - ground);
    else if (name == "ground altitude")
      number = ground;
    else if (name == "sim on ground")
      number = a.onGround ? 1 : 0;
    else if (name == "zulu time")
      number = utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
    else if (name == "zulu day of year")
      number = utc.tm_yday + 1;
    else if (name == "zulu year")
      number = utc.tm_year + 1900;
    else if (name == "static cg to ground")
      number = 5.5;
    else if (name == "static pitch")
      number = 0.02;
    else if (name == "atc id")
      text = a.atcId;
    else if (name == "title")
      text = a.title;
    else if (name == "atc model")
      text = a.id == options_.userObjectId ? options_.userModel : "B738";
    switch (d.type) {
    case 2:
      // Cast to an integer, so 3.9 is written as 3.
      appendI64(block, static_cast<std::int64_t>(number));
      break;
    case 4:
      appendF64(block, number);
      break;
    case 6:
      appendFixedText(block, text, 32);
      break;
    case 11:
      appendVariableText(block, text);
      break;
    // No bytes for an unknown type, which AddToDataDefinition has already refused.
    default:
      break;
    }
  }
  return block;
}

bool Simulator::lf_answer(Session& session, const Packet& p, std::vector<Bytes>& replies) {
  const auto& f = p.fields;
  // Reads an unsigned field, 0 when absent.
  auto u = [&](const char* key) { return f.value(key, std::uint32_t{0}); };
  // Both locks for the whole answer, world first as elsewhere, so the map and the session's tables
  // change together.
  std::lock_guard world(worldMutex_);
  std::lock_guard state(session.stateMutex);
  switch (p.code) {
  case 0x01:
    session.opened = true;
    replies.push_back(openReply(options_.name, options_.version));
    break;
  case 0x04:
    // Mapping the same id again replaces its name.
    session.mappedEvents[u("eventId")] = f.value("eventName", "");
    break;
  case 0x05: {
    const auto mapped = session.mappedEvents.find(u("eventId"));
    // An unmapped event or an absent object gets an exception with index 1; only a mapped event at
    // an object that is unknown or removed is also recorded as a violation.
    if (mapped == session.mappedEvents.end() || lf_object(u("objectId")) == nullptr) {
      replies.push_back(exceptionMessage(exceptionUnrecognizedId, p.packetId, 1));
      if (mapped != session.mappedEvents.end()) lf_target(session, p, u("objectId"));
      break;
    }
    // An object that exists but is not the session's own, such as the user aircraft, gets a
    // violation and no exception, and the event is not applied.
    if (Aircraft* a = lf_target(session, p, u("objectId"))) lf_applyEvent(*a, mapped->second, u("data"));
    break;
  }
  case 0x0C: {
    Datum datum{f.value("datumName", ""), f.value("unitsName", ""), u("datumType")};
    // An unknown type is answered with index 4 and the datum is not added.
    if (!lf_knownDatumType(datum.type)) {
      replies.push_back(exceptionMessage(exceptionUnrecognizedId, p.packetId, 4));
      break;
    }
    // Datums append in order and a definition is never cleared, so each entry holds at least one
    // datum once it exists.
    session.definitions[u("definitionId")].push_back(datum);
    break;
  }
  case 0x0E: {
    const auto definition = session.definitions.find(u("definitionId"));
    const Aircraft* object = lf_object(u("objectId"));
    if (definition == session.definitions.end() || object == nullptr) {
      // Index 2 names a missing definition, 3 a missing object.
      replies.push_back(
          exceptionMessage(exceptionUnrecognizedId, p.packetId, definition == session.definitions.end() ? 2 : 3));
      break;
    }
    const std::uint32_t period = u("period");
    // A request id reuses its slot: the old repeating request is dropped and period 0 only stops
    // it. Any other period gets one reply at once, and only period 4 repeats, once a second.
    std::erase_if(session.periodic, [&](const auto& r) { return r.requestId == u("requestId"); });
    if (period == 0) break;
    replies.push_back(objectDataMessage(8, u("requestId"), object->id, definition->first, 1, 1,
                                        static_cast<std::uint32_t>(definition->second.size()),
                                        lf_block(definition->second, *object)));
    if (period == 4)
      session.periodic.push_back(
          {u("requestId"), definition->first, object->id, std::chrono::steady_clock::now() + std::chrono::seconds(1)});
    break;
  }
  case 0x0F: {
    const auto definition = session.definitions.find(u("definitionId"));
    if (definition == session.definitions.end()) {
      replies.push_back(exceptionMessage(exceptionUnrecognizedId, p.packetId, 2));
      break;
    }
    // Only object type 2 is answered; other types get no reply and no exception.
    if (u("objectType") != 2) break;
    // Distances are measured from the user aircraft, so the user itself is always in range;
    // entries count 1 to N, and an empty range sends nothing.
    const Aircraft& user = aircraft_.at(options_.userObjectId);
    std::vector<const Aircraft*> inRange;
    for (const auto& [id, a] : aircraft_) {
      if (!a.removed && lf_distanceMeters(user.latitude, user.longitude, a.latitude, a.longitude) <= u("radiusMeters"))
        inRange.push_back(&a);
    }
    std::uint32_t entry = 0;
    for (const Aircraft* a : inRange)
      replies.push_back(objectDataMessage(
          9, u("requestId"), a->id, definition->first, ++entry, static_cast<std::uint32_t>(inRange.size()),
          static_cast<std::uint32_t>(definition->second.size()), lf_block(definition->second, *a)));
    break;
  }
  case 0x10: {
    const Aircraft* object = lf_object(u("objectId"));
    const auto definition = session.definitions.find(u("definitionId"));
    if (object == nullptr || definition == session.definitions.end()) {
      // Index 2 when the object is missing, 1 when the definition is.
      replies.push_back(exceptionMessage(exceptionUnrecognizedId, p.packetId, object == nullptr ? 2 : 1));
      if (object == nullptr) lf_target(session, p, u("objectId"));
      break;
    }
    // The unit size is checked only when every datum has a fixed size, e.g. eight doubles must
    // give 64; one variable-length text datum turns the check off.
    std::size_t unit = 0;
    bool fixed = true;
    for (const auto& d : definition->second) {
      fixed = fixed && lf_datumSize(d.type) != 0;
      unit += lf_datumSize(d.type);
    }
    if (fixed && unit != u("unitSize")) {
      replies.push_back(exceptionMessage(exceptionInvalidDataSize, p.packetId, 5));
      break;
    }
    // Here the object exists, so a null target is an object the session did not create: a
    // violation without an exception.
    Aircraft* target = lf_target(session, p, u("objectId"));
    if (target == nullptr) break;
    // The position layout is taken when the definition is the position one or starts with plane
    // latitude; front() always has an element, since definitions are only ever created by
    // appending a datum. At most the eight doubles the data holds are read.
    if (definition->first == positionDefinition || lf_lower(definition->second.front().name) == "plane latitude") {
      Aircraft& a = *target;
      double* targets[] = {&a.latitude, &a.longitude, &a.pitch,         &a.bank,
                           &a.heading,  &a.altitude,  &a.verticalSpeed, &a.airspeed};
      for (std::size_t i = 0; i < 8 && i * 8 + 8 <= p.data.size(); ++i) *targets[i] = readF64(p.data, i * 8);
      lf_settle(a);
      ++a.positions;
      // The record keeps each object's first position and about one a second after it; the
      // last one is in the object table.
      const auto now = std::chrono::steady_clock::now();
      // Returning false leaves the packet out of the record only; it is still counted.
      if (a.positions > 1 && now - a.lastRecordedPosition < std::chrono::seconds(1)) return false;
      a.lastRecordedPosition = now;
    }
    break;
  }
  case 0x17:
    // Subscriptions are keyed in lower case, and subscribing again replaces the event id; "sim" is
    // answered at once with 1 or 0 from the options.
    session.subscriptions[lf_lower(f.value("systemEventName", ""))] = u("eventId");
    if (lf_lower(f.value("systemEventName", "")) == "sim")
      replies.push_back(eventMessage(noGroup, u("eventId"), options_.simRunning ? 1 : 0));
    break;
  case 0x29: {
    const std::string title = f.value("containerTitle", "");
    bool refused = false;
    // A title is refused when it contains any non-empty fail text, as a substring.
    for (const auto& fail : options_.failTitles)
      refused = refused || (!fail.empty() && title.find(fail) != std::string::npos);
    if (refused) {
      replies.push_back(exceptionMessage(exceptionCreateObjectFailed, p.packetId, 1));
      break;
    }
    Aircraft a;
    // Ids come from a counter and are never reused, even after removal.
    a.id = nextObjectId_++;
    a.title = title;
    a.atcId = f.value("tailNumber", "");
    a.latitude = f.value("latitude", 0.0);
    a.longitude = f.value("longitude", 0.0);
    a.altitude = f.value("altitude", 0.0);
    a.pitch = f.value("pitch", 0.0);
    a.bank = f.value("bank", 0.0);
    a.heading = f.value("heading", 0.0);
    a.airspeed = u("airspeed");
    a.createdBy = session.number;
    a.createdSeq = p.packetId;
    lf_settle(a);
    aircraft_[a.id] = a;
    if (const auto s = session.subscriptions.find("objectadded"); s != session.subscriptions.end()) {
      // The delay is read at each creation; a delayed event waits in the queue, and the notify
      // makes the timer thread work out its wait again.
      const int delay = addDelayMs_.load();
      if (delay <= 0)
        replies.push_back(objectEventMessage(s->second, a.id, 2));
      else
        session.delayed.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay),
                                   objectEventMessage(s->second, a.id, 2)});
      session.wake.notify_all();
    }
    break;
  }
  case 0x2B:
  case 0x2C:
  case 0x2D: {
    // Taken before lf_target: a missing object gets an exception, while an object the session did
    // not create gets only the violation, except for AIRemoveObject, which gets both.
    const bool exists = lf_object(u("objectId")) != nullptr;
    Aircraft* a = lf_target(session, p, u("objectId"));
    if (a == nullptr) {
      if (!exists || p.code == 0x2C) replies.push_back(exceptionMessage(exceptionUnrecognizedId, p.packetId, 1));
      break;
    }
    if (p.code == 0x2B) {
      ++a->released;
    } else if (p.code == 0x2D) {
      a->flightPlan = f.value("flightPlanPath", "");
    } else {
      // The object stays in the map, marked; lf_object hides it from then on and the object table
      // still shows it.
      a->removed = true;
      if (const auto s = session.subscriptions.find("objectremoved"); s != session.subscriptions.end())
        replies.push_back(objectEventMessage(s->second, a->id, 2));
    }
    break;
  }
  default:
    break;
  }
  return true;
}

void Simulator::lf_send(Session& session, const Bytes& message) {
  // Messages to a closed session are dropped without notice.
  if (!session.open.load()) return;
  // One write at a time, so the reader, the timer, a flooder and commands never interleave bytes
  // on a link.
  std::lock_guard lock(session.writeMutex);
  bool ok = true;
  if (split_.load()) {
    // In split mode each byte goes in its own write, and the first failed one stops the rest.
    for (std::size_t i = 0; i < message.size() && ok; ++i) ok = session.link->write(&message[i], 1);
  } else {
    ok = session.link->write(message.data(), message.size());
  }
  // A failed write closes the session; its reader ends when its next read fails.
  if (!ok) session.open = false;
}

// Only sessions subscribed to the event get it, each under its own event id; the message is built
// outside stateMutex.
void Simulator::lf_broadcastEvent(const std::string& eventName, const std::function<Bytes(std::uint32_t)>& make) {
  for (const auto& session : lf_sessions()) {
    std::uint32_t eventId = 0;
    {
      std::lock_guard lock(session->stateMutex);
      const auto found = session->subscriptions.find(lf_lower(eventName));
      if (found == session->subscriptions.end()) continue;
      eventId = found->second;
    }
    lf_send(*session, make(eventId));
  }
}

void Simulator::lf_timerLoop(Session& session) {
  using clock = std::chrono::steady_clock;
  auto nextFrame = clock::now();
  // A mutex of its own, used only for waiting; the timer's shared state is under the locks below.
  std::mutex waitMutex;
  while (session.open.load()) {
    const auto now = clock::now();
    std::vector<Bytes> due;
    // Wakes at least every 100 ms, so a new rate or subscription takes effect within that.
    auto wakeAt = now + std::chrono::milliseconds(100);
    Session::FrameTiming finished;
    {
      std::lock_guard world(worldMutex_);
      std::lock_guard state(session.stateMutex);
      const double rate = frameRate_.load();
      const auto frame = session.subscriptions.find("frame");
      if (frame != session.subscriptions.end() && rate > 0) {
        // 60 Hz gives a period of about 16.7 ms.
        const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / rate));
        if (now >= nextFrame) {
          due.push_back(frameMessage(frame->second, static_cast<float>(rate)));
          finished = lf_frameSent(session, now);
          // At 50 Hz (20 ms), a Frame 150 ms late moves the next one on by 20 ms, still in the
          // past, so passes follow at once until caught up; at more than 200 ms late the schedule
          // restarts 20 ms from now.
          nextFrame = now - nextFrame > period * 10 ? now + period : nextFrame + period;
        }
        wakeAt = std::min(wakeAt, nextFrame);
      }
      for (auto& r : session.periodic) {
        if (now >= r.next) {
          const auto definition = session.definitions.find(r.definitionId);
          const Aircraft* object = lf_object(r.objectId);
          if (definition != session.definitions.end() && object != nullptr)
            due.push_back(objectDataMessage(8, r.requestId, object->id, r.definitionId, 1, 1,
                                            static_cast<std::uint32_t>(definition->second.size()),
                                            lf_block(definition->second, *object)));
          // Moves on by a second even when the object or definition has gone, which only skips
          // that reply.
          r.next += std::chrono::seconds(1);
        }
        wakeAt = std::min(wakeAt, r.next);
      }
      // Due messages are moved out and erased; the others only bring the wake-up time forward.
      std::erase_if(session.delayed, [&](Session::Delayed& d) {
        if (now < d.due) {
          wakeAt = std::min(wakeAt, d.due);
          return false;
        }
        due.push_back(std::move(d.message));
        return true;
      });
    }
    // Sent after the locks are released, so a slow write never holds up the reader's answers.
    for (const auto& m : due) lf_send(session, m);
    // Finished outside the locks, since lf_finishFrame records a line.
    lf_finishFrame(session, finished);
    std::unique_lock lock(waitMutex);
    // The predicate cuts the wait short once the session closes.
    session.wake.wait_until(lock, wakeAt, [&] { return !session.open.load(); });
  }
}

std::string Simulator::command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  const auto sessions = lf_sessions();
  auto openSessions = [&] {
    std::vector<std::shared_ptr<Session>> result;
    for (const auto& s : sessions)
      if (s->open.load()) result.push_back(s);
    return result;
  };
  auto toAll = [&](const Bytes& message) {
    for (const auto& s : openSessions()) lf_send(*s, message);
  };
  if (verb == "sync" || verb == "sync-data") {
    // Waits until this many packets (or SetDataOnSimObject packets) have arrived.
    std::uint64_t wanted = 0;
    in >> wanted;
    // A reference, so the predicate reads the live counter under countMutex_ each time it is
    // woken.
    const std::uint64_t& counter = verb == "sync" ? packets_ : dataPackets_;
    std::unique_lock lock(countMutex_);
    // Waits at most 20 seconds; the answer carries all three counts whether or not the number was
    // reached.
    const bool reached = counted_.wait_for(lock, std::chrono::seconds(20), [&] { return counter >= wanted; });
    return fmt::format("{} {} {} {}", reached ? "ok" : "timeout", packets_, dataPackets_, invalidPackets_);
  }
  if (verb == "sessions") {
    int open = 0;
    for (const auto& s : sessions) open += s->open.load() ? 1 : 0;
    return fmt::format("ok {} {}", sessions.size(), open);
  }
  if (verb == "refuse" || verb == "split") {
    std::string mode;
    in >> mode;
    (verb == "refuse" ? refusing_ : split_).store(mode == "on");
    return "ok";
  }
  if (verb == "teleport") {
    // The user aircraft jumps this many nautical miles north.
    double nm = 0;
    in >> nm;
    std::lock_guard world(worldMutex_);
    // A nautical mile is a sixtieth of a degree of latitude, so 30 moves the user half a degree
    // north.
    aircraft_.at(options_.userObjectId).latitude += nm / 60.0;
    return "ok";
  }
  if (verb == "add-delay") {
    int ms = 0;
    in >> ms;
    addDelayMs_.store(ms);
    return "ok";
  }
  if (verb == "fail-title") {
    std::string text;
    // The rest of the line, spaces included, becomes the fail text.
    std::getline(in >> std::ws, text);
    std::lock_guard world(worldMutex_);
    options_.failTitles.push_back(text);
    return "ok";
  }
  if (verb == "objects") return lf_objectTable().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (verb == "violations") {
    std::lock_guard lock(violationsMutex_);
    return nlohmann::json({{"count", violationCount_}, {"list", violations_}}).dump();
  }
  if (verb == "frame-latency") {
    // "frame-latency reset" forgets what was measured; "frame-latency N" gives the times of
    // the frames that brought at least N positions: ok FRAMES SHORT P50 P99 MAX (ms).
    std::string what;
    in >> what;
    std::lock_guard lock(latencyMutex_);
    if (what == "reset") {
      frameLatencies_.clear();
      return "ok";
    }
    // Without a number the minimum is 1 position; text that is not a number makes stoul throw.
    const std::uint32_t wanted = static_cast<std::uint32_t>(std::stoul(what.empty() ? "1" : what));
    std::vector<double> times;
    std::size_t shortFrames = 0;
    for (const auto& [ms, positions] : frameLatencies_) {
      if (positions >= wanted)
        times.push_back(ms);
      else
        ++shortFrames;
    }
    if (times.empty()) return fmt::format("ok 0 {} 0 0 0", shortFrames);
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))]; };
    return fmt::format("ok {} {} {:.3f} {:.3f} {:.3f}", times.size(), shortFrames, at(0.5), at(0.99), times.back());
  }
  if (verb == "frame-trace") {
    // From now on every Frame and every position of the open session is timed; the answer
    // is the number of Frames sent to it before: ok COUNT.
    for (const auto& s : openSessions()) {
      std::lock_guard lock(s->stateMutex);
      s->tracing = true;
      s->tracedFrames.clear();
      s->tracedPositions.clear();
      return fmt::format("ok {}", s->framesSent);
    }
    return "error no session";
  }
  if (verb == "frame-times") {
    // When each traced Frame left, in ticks of the steady clock: ok TICKS... Programs under
    // one Wine server share that clock, so a client can tell how long a Frame took to reach it.
    std::string answer = "ok";
    for (const auto& s : lf_sessions()) {
      std::lock_guard lock(s->stateMutex);
      if (!s->tracing) continue;
      // Raw tick counts of the steady clock, for every tracing session.
      for (const auto& t : s->tracedFrames) answer += fmt::format(" {}", t.time_since_epoch().count());
    }
    return answer;
  }
  if (verb == "frame-match") {
    // The client's count of positions sent for each traced Frame, in order: ok FRAMES P50 P99
    // MAX (ms, from a Frame leaving to its last position arriving) LEFT (positions unmatched),
    // then FRAMES P50 P99 MAX of the frames after the first second of positions, the number of
    // frames later than 4 ms and the first of them as INDEX:MS.
    return lf_frameMatch(in);
  }
  if (verb == "frame-rate") {
    double rate = 0;
    in >> rate;
    frameRate_.store(rate);
    return "ok";
  }
  if (verb == "drop") {
    for (const auto& s : openSessions()) {
      s->open = false;
      s->link->drop();
      s->wake.notify_all();
    }
    return "ok";
  }
  if (verb == "quit") {
    // The sessions stay open after quit; only the message is sent.
    toAll(quitMessage());
    return "ok";
  }
  if (verb == "event") {
    std::string name;
    std::uint32_t data = 0;
    in >> name >> data;
    lf_broadcastEvent(name, [&](std::uint32_t id) { return eventMessage(noGroup, id, data); });
    return "ok";
  }
  if (verb == "newfile") {
    std::string path;
    std::getline(in >> std::ws, path);
    lf_broadcastEvent("flightloaded", [&](std::uint32_t id) { return filenameEventMessage(id, path); });
    return "ok";
  }
  if (verb == "exception") {
    std::uint32_t number = 0, sendId = 0, index = 0;
    in >> number >> sendId >> index;
    toAll(exceptionMessage(number, sendId, index));
    return "ok";
  }
  if (verb == "add-aircraft" || verb == "remove-aircraft") {
    // Traffic is placed 0.001 degree north of the user, about 111 m, at ground altitude; no packet
    // created it, so createdBy keeps its default.
    Aircraft a;
    if (verb == "add-aircraft") {
      in >> a.atcId;
      std::lock_guard world(worldMutex_);
      const Aircraft& user = aircraft_.at(options_.userObjectId);
      a.id = nextObjectId_++;
      a.title = "Stand-in traffic";
      a.latitude = user.latitude + 0.001;
      a.longitude = user.longitude;
      a.altitude = options_.groundAltitude;
      aircraft_[a.id] = a;
    } else {
      in >> a.id;
      std::lock_guard world(worldMutex_);
      // Unlike AIRemoveObject, this erases the entry outright; an unknown id gets an error and no
      // event is sent.
      if (aircraft_.erase(a.id) == 0) return "error no such aircraft";
    }
    const char* event = verb == "add-aircraft" ? "objectadded" : "objectremoved";
    // Broadcast after the world lock is released, since lf_broadcastEvent takes session locks and
    // writes.
    lf_broadcastEvent(event, [&](std::uint32_t id) { return objectEventMessage(id, a.id, 2); });
    return fmt::format("ok {}", a.id);
  }
  if (verb == "burst") {
    // Many events in one write, as a burst of replies comes: all of it waits for the client.
    std::uint32_t count = 0;
    in >> count;
    Bytes burst;
    for (std::uint32_t i = 0; i < count; ++i) {
      // The data counts up from 0, so the client can check both the order and the number received.
      const Bytes one = eventMessage(noGroup, 0xB0257, i);
      burst.insert(burst.end(), one.begin(), one.end());
    }
    for (const auto& s : openSessions()) lf_send(*s, burst);
    return "ok";
  }
  if (verb == "send-pair") {
    // Two messages in one write.
    Bytes both = eventMessage(noGroup, 0xABCD, 1);
    const Bytes second = eventMessage(noGroup, 0xABCE, 2);
    both.insert(both.end(), second.begin(), second.end());
    for (const auto& s : openSessions()) {
      std::lock_guard lock(s->writeMutex);
      // Written directly rather than through lf_send, so split mode never cuts it.
      s->link->write(both.data(), both.size());
    }
    return "ok";
  }
  if (verb == "send-raw") {
    std::string hex;
    in >> hex;
    const Bytes bytes = lf_fromHex(hex);
    for (const auto& s : openSessions()) {
      std::lock_guard lock(s->writeMutex);
      s->link->write(bytes.data(), bytes.size());
    }
    return "ok";
  }
  if (verb == "send-oversized") {
    std::uint32_t size = 0;
    in >> size;
    Bytes bytes = eventMessage(noGroup, 0xABCD, 0);
    // Only the size field changes; 24 bytes are still sent.
    bytes[0] = static_cast<std::uint8_t>(size);
    bytes[1] = static_cast<std::uint8_t>(size >> 8);
    bytes[2] = static_cast<std::uint8_t>(size >> 16);
    bytes[3] = static_cast<std::uint8_t>(size >> 24);
    toAll(bytes);
    return "ok";
  }
  if (verb == "send-short") {
    // An event cut after its event id, then a whole one.
    Bytes cut = eventMessage(noGroup, 0xABCD, 7);
    // The head and the group id remain, with the size field saying 16; the whole event follows as
    // a separate write.
    cut.resize(16);
    cut[0] = 16;
    toAll(cut);
    toAll(eventMessage(noGroup, 0xABCE, 8));
    return "ok";
  }
  if (verb == "send-unterminated") {
    Bytes reply = openReply(std::string(300, 'N'), options_.version);
    // Overwrites the whole 256-byte name field, terminator included, so the client receives a name
    // with no NUL.
    std::fill(reply.begin() + 12, reply.begin() + 268, static_cast<std::uint8_t>('N'));
    toAll(reply);
    return "ok";
  }
  if (verb == "flood") {
    std::uint32_t count = 0;
    in >> count;
    for (const auto& s : openSessions()) {
      // Joining the previous flood first blocks this command until that flood ends.
      if (s->flooder.joinable()) s->flooder.join();
      s->flooder = std::thread([this, s, count] {
        // Stops early once the session closes.
        for (std::uint32_t i = 0; i < count && s->open.load(); ++i) lf_send(*s, eventMessage(noGroup, 0xF100D, i));
      });
    }
    return "ok";
  }
  return "error unknown command " + verb;
}

void Simulator::shutdown() {
  // Runs once; the destructor calls it again after main has.
  if (shutDown_.exchange(true)) return;
  const auto sessions = lf_sessions();
  // Every session is closed and dropped before any join, so the readers leave their reads and the
  // timers their waits.
  for (const auto& s : sessions) {
    s->open = false;
    s->link->drop();
    s->wake.notify_all();
  }
  for (const auto& s : sessions) {
    if (s->reader.joinable()) s->reader.join();
    if (s->timer.joinable()) s->timer.join();
    if (s->flooder.joinable()) s->flooder.join();
  }
  // What became of every object, one line each.
  for (auto& object : lf_objectTable()) lf_record({{"object", std::move(object)}});
  std::lock_guard lock(recordMutex_);
  if (record_.is_open()) record_.close();
}

} // namespace standin
