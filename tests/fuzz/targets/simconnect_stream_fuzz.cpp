// The bytes the simulator sends on a SimConnect connection under libFuzzer: cut into
// messages by the receive cutter as the connection reads them, and handed through
// SimConnect_CallDispatch to the link's dispatch. The first byte chooses the size of the
// reads; however the stream is cut into reads, the cutter gives the same messages and the
// same error, and every message is as long as its size field says.
#include "core/errors.h"
#include "fuzz_support.h"
#include "simlink/dispatch.h"
#include "simlink/link_state.h"
#include "simlink/result_queue.h"
#include "simlink/simconnect/client.h"
#include "simlink/simconnect/receive_cutter.h"
#include "simlink/simconnect/simconnect.h"
#include "simlink/simconnect/wire_bytes.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Messages = std::vector<std::vector<std::uint8_t>>;

// The longest message the program's connections take.
constexpr std::uint32_t maxReceiveSize = 0x10000;

class StreamTransport : public SimConnectTransport {
public:
  bool send(std::vector<std::uint8_t>) override { return true; }
  std::int32_t lostStatus() const override { return 0; }
  std::vector<std::vector<std::uint8_t>> takeReceived() override { return std::exchange(received, {}); }
  void setNotification(void*, std::uint32_t, void*) override {}
  void closeOrderly() override {}
  Messages received;
};

std::shared_ptr<StreamTransport> transport;
SimConnectClient* handle = nullptr;

std::int32_t lf_open(std::uint32_t, std::shared_ptr<SimConnectTransport>& opened) {
  opened = transport;
  return 0;
}

// The stream read by reads of at most `piece` bytes, as a connection reads it.
std::pair<Messages, CutError> lf_cut(std::span<const std::uint8_t> stream, std::size_t piece) {
  ReceiveCutter cutter(maxReceiveSize);
  Messages messages;
  CutError error = CutError::none;
  while (!stream.empty() && error == CutError::none) {
    const auto space = cutter.freeSpace();
    const auto count = std::min({space.size(), piece, stream.size()});
    std::copy_n(stream.begin(), count, space.begin());
    stream = stream.subspan(count);
    error = cutter.received(count, messages);
  }
  return {std::move(messages), error};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  transport = std::make_shared<StreamTransport>();
  gf_setSimConnectTransportOpener(lf_open);
  HVM_REQUIRE(SimConnect_Open(&handle, "Hivemoor", nullptr, 0, nullptr, 0) == simconnectOk);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] * 17;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  auto [messages, error] = lf_cut(stream, piece);
  const auto [bytewise, bytewiseError] = lf_cut(stream, 1);
  HVM_REQUIRE(messages == bytewise && error == bytewiseError);
  for (const auto& message : messages) {
    HVM_REQUIRE(message.size() >= 4 && message.size() <= maxReceiveSize);
    HVM_REQUIRE(gf_getU32(message.data()) == message.size());
  }

  gf_resetSimLink(5);
  simLinkState.simConnectHandle = handle;
  simLinkState.userObjectId = 1;
  transport->received = std::move(messages);
  try {
    SimConnect_CallDispatch(handle, &gf_dispatchProc, nullptr);
  } catch (const hvm::UserErrorException&) {}
  {
    std::lock_guard lock(simResults.resultMutex);
    simResults.results.clear();
  }
  return 0;
}
