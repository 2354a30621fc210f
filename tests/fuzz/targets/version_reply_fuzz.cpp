// RealTraffic's reply to "Qs999=version" under libFuzzer, as the link receives it: read by
// read until the watch calls it complete, then parsed for the edition. Cut into reads of
// one byte and of a size the input chooses, a reply the watch calls complete is a line or
// a JSON value, a line end always completes it, and the parser takes it or throws.
#include "feeds/realtraffic_link.h"
#include "feeds/reply_watch.h"
#include "fuzz_support.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace {

// The length of the reply received when the watch first calls it complete, with reads of
// `piece` bytes; none when it never does.
std::optional<std::size_t> lf_completeAt(std::string_view bytes, std::size_t piece) {
  ReplyWatch watch;
  for (std::size_t end = 0; end < bytes.size();) {
    end = std::min(bytes.size(), end + piece);
    if (watch.complete(bytes.substr(0, end))) return end;
  }
  return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Complete means a line end came or what came is one JSON value; a line end always
  // completes the reply, in the read that brings it.
  const auto newline = bytes.find('\n');
  std::optional<std::size_t> inReads;
  for (const std::size_t reads : {std::size_t{1}, piece}) {
    const auto at = lf_completeAt(bytes, reads);
    if (at) {
      const auto reply = bytes.substr(0, *at);
      HVM_REQUIRE(reply.find('\n') != std::string_view::npos || nlohmann::json::accept(reply));
    }
    if (newline != std::string_view::npos) HVM_REQUIRE(at && *at <= (newline / reads + 1) * reads);
    inReads = at;
  }

  const std::string reply(bytes.substr(0, inReads.value_or(bytes.size())));
  gf_setRealTrafficEditionText({});
  try {
    gf_parseVersionReply(reply);
  } catch (const std::exception&) {
    return 0;
  }
  const auto edition = gf_realTrafficEditionText();
  HVM_REQUIRE(edition.empty() ||
              edition.starts_with(realTrafficLink.professional.load() ? "RT prof edition: " : "RT stnd edition: "));
  return 0;
}
