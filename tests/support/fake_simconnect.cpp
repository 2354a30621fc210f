/*
 * Replaces the program's SimConnect call table with static functions that forward each call to the
 * single live FakeSimConnect, which a file-level pointer holds. Most calls become a SimCall passed
 * to lf_record. lf_record picks the result from the null-handle check, any library-like text
 * refusal, the test's rule and its planned results, then stamps a packet id and the batch state
 * and appends the call. Dispatch first runs the test's action, then hands over the queued
 * messages. The fake must be constructed before a call reaches the table, and one mutex guards all
 * its shared state.
 */
#include "support/fake_simconnect.h"

#include "simlink/link_timer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// The fake now installed, set and cleared only by the constructor and destructor; every forwarding
// function dereferences it.
FakeSimConnect* current = nullptr;
// The address Open hands out: a handle no code may dereference.
char handleTarget;

// Keeps only whole doubles: 20 bytes give two values and the last 4 bytes are dropped, while fewer
// than 8 bytes give an empty vector and no copy.
std::vector<double> lf_doubles(const void* data, std::size_t bytes) {
  std::vector<double> values(bytes / sizeof(double));
  if (!values.empty()) std::memcpy(values.data(), data, values.size() * sizeof(double));
  return values;
}

// Packet id, result and batch flag keep their defaults here; lf_record fills them in.
SimCall lf_call(std::string op, SimConnectClient* handle, std::vector<std::uint32_t> values = {},
                std::vector<std::string> texts = {}, std::vector<double> doubles = {}) {
  SimCall call;
  call.op = std::move(op);
  call.handle = handle;
  call.values = std::move(values);
  call.texts = std::move(texts);
  call.doubles = std::move(doubles);
  return call;
}

std::string lf_text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// The library refuses a text it cannot send whole: too long for its field, or with a control
// byte.
SimConnectResult lf_textRefusal(std::initializer_list<std::pair<const char*, std::size_t>> texts) {
  // Texts are checked in the given order and the first refused one decides; a null text is
  // skipped, so it never causes a refusal.
  for (const auto& [text, field] : texts) {
    if (text == nullptr || gf_isWireText(text, field)) continue;
    // A text whose length reaches the field size is too long (with a 32-byte field, 32 characters
    // already are); a shorter text was refused for its content.
    return std::strlen(text) >= field ? simconnectStringTooLong : simconnectInvalidArg;
  }
  return simconnectOk;
}

} // namespace

// The functions simCalls points to while a fake is installed.
struct FakeSimConnectCalls {
  static SimConnectResult open(SimConnectClient** handle, const char* name, void*, std::uint32_t, void* event,
                               std::uint32_t configIndex) {
    // Clearing the out-handle first leaves it null whenever Open fails.
    if (handle == nullptr) return simconnectInvalidArg;
    *handle = nullptr;
    // The fake's own handle is recorded rather than any caller value, so the null-handle rule in
    // lf_record never fails Open.
    const SimConnectResult result =
        current->lf_record(lf_call("Open", current->handle(), {configIndex}, {lf_text(name)}));
    if (result == simconnectOk) {
      *handle = current->handle();
      // The event is stored under the lock because queueMessage and setDispatchResult read it from
      // the test's thread.
      std::lock_guard lock(current->mutex_);
      current->event_ = event;
    }
    return result;
  }
  // The event belongs to the caller, which may free it once the connection is closed.
  static SimConnectResult close(SimConnectClient* handle) {
    {
      std::lock_guard lock(current->mutex_);
      current->event_ = nullptr;
    }
    return current->lf_record(lf_call("Close", handle));
  }
  static SimConnectResult callDispatch(SimConnectClient* handle, SimConnectDispatchProc dispatch, void* context) {
    return current->lf_dispatch(handle, dispatch, context);
  }
  static SimConnectResult mapEvent(SimConnectClient* handle, std::uint32_t eventId, const char* name) {
    return current->lf_record(lf_call("MapClientEventToSimEvent", handle, {eventId}, {lf_text(name)}));
  }
  static SimConnectResult transmit(SimConnectClient* handle, std::uint32_t objectId, std::uint32_t eventId,
                                   std::uint32_t data, std::uint32_t groupId, std::uint32_t flags) {
    return current->lf_record(lf_call("TransmitClientEvent", handle, {objectId, eventId, data, groupId, flags}));
  }
  static SimConnectResult addToGroup(SimConnectClient* handle, std::uint32_t groupId, std::uint32_t eventId,
                                     bool maskable) {
    return current->lf_record(
        lf_call("AddClientEventToNotificationGroup", handle, {groupId, eventId, maskable ? 1u : 0u}));
  }
  static SimConnectResult groupPriority(SimConnectClient* handle, std::uint32_t groupId, std::uint32_t priority) {
    return current->lf_record(lf_call("SetNotificationGroupPriority", handle, {groupId, priority}));
  }
  static SimConnectResult addDatum(SimConnectClient* handle, std::uint32_t definitionId, const char* datum,
                                   const char* units, std::uint32_t type, float epsilon, std::uint32_t datumId) {
    // Built by brace initialisation rather than lf_call; the float epsilon is widened to a double.
    return current->lf_record(
        {"AddToDataDefinition", handle, {definitionId, type, datumId}, {lf_text(datum), lf_text(units)}, {epsilon}});
  }
  static SimConnectResult requestData(SimConnectClient* handle, std::uint32_t requestId, std::uint32_t definitionId,
                                      std::uint32_t objectId, std::uint32_t period, std::uint32_t flags,
                                      std::uint32_t origin, std::uint32_t interval, std::uint32_t limit) {
    return current->lf_record(lf_call("RequestDataOnSimObject", handle,
                                      {requestId, definitionId, objectId, period, flags, origin, interval, limit}));
  }
  static SimConnectResult requestByType(SimConnectClient* handle, std::uint32_t requestId, std::uint32_t definitionId,
                                        std::uint32_t radius, std::uint32_t type) {
    return current->lf_record(lf_call("RequestDataOnSimObjectType", handle, {requestId, definitionId, radius, type}));
  }
  static SimConnectResult setData(SimConnectClient* handle, std::uint32_t definitionId, std::uint32_t objectId,
                                  std::uint32_t flags, std::uint32_t count, std::uint32_t unitSize, const void* data) {
    // A count of zero is taken as one unit, so count 0 with unitSize 16 still reads 16 bytes, or
    // two doubles; count 3 with unitSize 8 reads 24 bytes, or three doubles.
    const std::size_t bytes = std::size_t{count == 0 ? 1u : count} * unitSize;
    return current->lf_record(lf_call("SetDataOnSimObject", handle, {definitionId, objectId, flags, count, unitSize},
                                      {}, data == nullptr ? std::vector<double>{} : lf_doubles(data, bytes)));
  }
  static SimConnectResult subscribe(SimConnectClient* handle, std::uint32_t eventId, const char* name) {
    return current->lf_record(lf_call("SubscribeToSystemEvent", handle, {eventId}, {lf_text(name)}));
  }
  static SimConnectResult create(SimConnectClient* handle, const char* title, const char* tail,
                                 const SimConnectInitPosition& p, std::uint32_t requestId, std::uint32_t* packetId) {
    SimCall call =
        lf_call("AICreateNonATCAircraft", handle, {p.onGround, p.airspeed, requestId}, {lf_text(title), lf_text(tail)},
                {p.latitude, p.longitude, p.altitude, p.pitch, p.bank, p.heading});
    // The forced refusal goes through lf_record, so a refused creation is still recorded, with its
    // failing result and no packet id.
    const SimConnectResult result = current->lf_record(
        std::move(call), lf_textRefusal({{title, simconnectTitleField}, {tail, simconnectTailNumberField}}));
    if (result == simconnectOk && packetId != nullptr) {
      // The packet id is read back from the last recorded creation, taken as this one; lf_record
      // has already released the lock here.
      const auto made = current->callsOf("AICreateNonATCAircraft");
      *packetId = made.back().packetId;
    }
    return result;
  }
  static SimConnectResult release(SimConnectClient* handle, std::uint32_t objectId, std::uint32_t requestId) {
    return current->lf_record(lf_call("AIReleaseControl", handle, {objectId, requestId}));
  }
  static SimConnectResult remove(SimConnectClient* handle, std::uint32_t objectId, std::uint32_t requestId) {
    return current->lf_record(lf_call("AIRemoveObject", handle, {objectId, requestId}));
  }
  static SimConnectResult beginBatch(SimConnectClient* handle) {
    // Batch calls are not recorded; they only move the depth that lf_record copies into each
    // call's inBatch flag.
    if (handle == nullptr) return simconnectFail;
    std::lock_guard lock(current->mutex_);
    ++current->batchDepth_;
    return simconnectOk;
  }
  static SimConnectResult endBatch(SimConnectClient* handle) {
    if (handle == nullptr) return simconnectFail;
    std::lock_guard lock(current->mutex_);
    --current->batchDepth_;
    return simconnectOk;
  }
  static SimConnectResult flightPlan(SimConnectClient* handle, std::uint32_t objectId, const char* path,
                                     std::uint32_t requestId) {
    return current->lf_record(lf_call("AISetAircraftFlightPlan", handle, {objectId, requestId}, {lf_text(path)}),
                              lf_textRefusal({{path, simconnectPathField}}));
  }
};

// previous_ is copied before the check, and a refused second fake throws before touching the table
// or the current pointer.
FakeSimConnect::FakeSimConnect() : previous_(simCalls) {
  if (current != nullptr) throw std::logic_error("one FakeSimConnect at a time");
  current = this;
  simCalls.SimConnect_Open = &FakeSimConnectCalls::open;
  simCalls.SimConnect_Close = &FakeSimConnectCalls::close;
  simCalls.SimConnect_CallDispatch = &FakeSimConnectCalls::callDispatch;
  simCalls.SimConnect_MapClientEventToSimEvent = &FakeSimConnectCalls::mapEvent;
  simCalls.SimConnect_TransmitClientEvent = &FakeSimConnectCalls::transmit;
  simCalls.SimConnect_AddClientEventToNotificationGroup = &FakeSimConnectCalls::addToGroup;
  simCalls.SimConnect_SetNotificationGroupPriority = &FakeSimConnectCalls::groupPriority;
  simCalls.SimConnect_AddToDataDefinition = &FakeSimConnectCalls::addDatum;
  simCalls.SimConnect_RequestDataOnSimObject = &FakeSimConnectCalls::requestData;
  simCalls.SimConnect_RequestDataOnSimObjectType = &FakeSimConnectCalls::requestByType;
  simCalls.SimConnect_SetDataOnSimObject = &FakeSimConnectCalls::setData;
  simCalls.SimConnect_SubscribeToSystemEvent = &FakeSimConnectCalls::subscribe;
  simCalls.SimConnect_AICreateNonATCAircraft = &FakeSimConnectCalls::create;
  simCalls.SimConnect_AIReleaseControl = &FakeSimConnectCalls::release;
  simCalls.SimConnect_AIRemoveObject = &FakeSimConnectCalls::remove;
  simCalls.SimConnect_AISetAircraftFlightPlan = &FakeSimConnectCalls::flightPlan;
  simCalls.beginPacketBatch = &FakeSimConnectCalls::beginBatch;
  simCalls.endPacketBatch = &FakeSimConnectCalls::endBatch;
}

FakeSimConnect::~FakeSimConnect() {
  // Restores the table saved at construction, undoing every entry the constructor installed.
  simCalls = previous_;
  current = nullptr;
}

// Every fake hands out the same address, that of the static handleTarget.
SimConnectClient* FakeSimConnect::handle() const { return reinterpret_cast<SimConnectClient*>(&handleTarget); }

std::vector<SimCall> FakeSimConnect::calls() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so a test can inspect it while another thread keeps recording.
  return calls_;
}

std::vector<SimCall> FakeSimConnect::callsOf(std::string_view op) const {
  std::lock_guard lock(mutex_);
  std::vector<SimCall> found;
  for (const auto& c : calls_)
    if (c.op == op) found.push_back(c);
  return found;
}

// Counts by copying the matching calls.
std::size_t FakeSimConnect::count(std::string_view op) const { return callsOf(op).size(); }

int FakeSimConnect::openBatches() const {
  std::lock_guard lock(mutex_);
  return batchDepth_;
}

void FakeSimConnect::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void FakeSimConnect::setResult(std::string_view op, SimConnectResult result, int times) {
  std::lock_guard lock(mutex_);
  // Entries are appended, so for one op the earliest live entry wins; a later setResult for the
  // same op waits until that one runs out.
  planned_.push_back({std::string(op), result, times});
}

void FakeSimConnect::setResultRule(std::function<std::optional<SimConnectResult>(const SimCall&)> rule) {
  std::lock_guard lock(mutex_);
  rule_ = std::move(rule);
}

void FakeSimConnect::queueMessage(std::vector<std::uint8_t> message) {
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(message));
  // Signals the event Open stored, as an arriving message would, waking a thread that waits on it;
  // Close sets the stored event back to null.
  gf_signalMessageEvent(event_);
}

void FakeSimConnect::setDispatchResult(SimConnectResult result) {
  std::lock_guard lock(mutex_);
  // The result stays for every later dispatch until it is set again.
  dispatchResult_ = result;
  gf_signalMessageEvent(event_);
}

void FakeSimConnect::setOnDispatch(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  onDispatch_ = std::move(action);
}

bool FakeSimConnect::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // The condition is checked before the deadline, so one already true returns at once even with
    // a zero timeout; otherwise it is polled about every millisecond.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

SimConnectResult FakeSimConnect::lf_record(SimCall call, SimConnectResult forced) {
  std::lock_guard lock(mutex_);
  // A null handle fails before anything else is consulted, and a forced refusal outranks both the
  // rule and the planned results.
  SimConnectResult result = call.handle == nullptr ? simconnectFail : forced;
  if (result == simconnectOk && rule_) {
    // The rule runs only while the result is still Ok; an empty optional, or Ok, lets the planned
    // results decide next.
    if (const auto ruled = rule_(call)) result = *ruled;
  }
  if (result == simconnectOk) {
    const auto planned =
        std::find_if(planned_.begin(), planned_.end(), [&](const Planned& p) { return p.op == call.op; });
    if (planned != planned_.end()) {
      // Planned results are consulted only when nothing earlier failed the call, so such a call
      // uses up none of their times.
      result = planned->result;
      // Only a positive count runs out: with times 2 the entry serves two calls and is erased,
      // while zero or a negative count keeps it for every later call.
      if (planned->times > 0 && --planned->times == 0) planned_.erase(planned);
    }
  }
  // Ids start at 1 and go only to successful calls other than Close, so a failed call keeps 0 and
  // takes no id: ok, fail, ok give 1, 0, 2.
  if (result == simconnectOk && call.op != "Close") call.packetId = ++packetCounter_;
  call.result = result;
  // The depth is read under the same lock that the batch calls take to change it.
  call.inBatch = batchDepth_ > 0;
  calls_.push_back(std::move(call));
  return result;
}

SimConnectResult FakeSimConnect::lf_dispatch(SimConnectClient* handle, SimConnectDispatchProc dispatch, void* context) {
  if (handle == nullptr || dispatch == nullptr) return simconnectFail;
  std::function<void()> action;
  std::vector<std::vector<std::uint8_t>> messages;
  SimConnectResult result = simconnectOk;
  {
    std::lock_guard lock(mutex_);
    // The action is copied under the lock and run without it, so it may call the fake's own
    // locking methods such as queueMessage.
    action = onDispatch_;
  }
  if (action) action();
  {
    std::lock_guard lock(mutex_);
    // Messages the action queued are delivered now; those queued from inside the dispatch callback
    // wait for the next CallDispatch.
    messages.swap(queued_);
    result = dispatchResult_;
  }
  for (auto& message : messages) {
    // A message shorter than the SimConnectRecv header is dropped without being dispatched.
    if (message.size() < sizeof(SimConnectRecv)) continue;
    dispatch(reinterpret_cast<const SimConnectRecv*>(message.data()), static_cast<std::uint32_t>(message.size()),
             context);
  }
  return result;
}
