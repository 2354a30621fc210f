/*
 * Deciphers and enciphers data files with libsodium's XChaCha20-Poly1305 secretstream: a header
 * followed by messages of at most dataChunkBytes, the last one tagged final. lf_decipher is the
 * one reading loop and hands each plain message to a sink. gf_streamDecrypt writes those messages
 * to a file, and gf_streamDeciphers discards them to check a file. gf_streamEncrypt writes through
 * a temporary sibling that replaces the target only after every message was written. Each entry
 * point first makes sure sodium_init has run.
 */
#include "core/refdata/stream_cipher.h"

#include "core/files.h"
#include "core/log.h"

#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <sodium.h>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

// These tie the header's constants to libsodium's sizes, so a mismatch fails the build instead of
// misreading files.
static_assert(dataKeyBytes == crypto_secretstream_xchacha20poly1305_KEYBYTES);
static_assert(dataHeaderBytes == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(dataChunkBytes == dataPlainChunkBytes + crypto_secretstream_xchacha20poly1305_ABYTES);

namespace {

// The key that gf_streamDecrypt uses and gf_dataKey returns.
constexpr DataKey programKey = {0xc1, 0x4a, 0x63, 0xde, 0x9f, 0xc5, 0x7a, 0x15, 0x17, 0x7d, 0x61,
                                0xa9, 0x95, 0xce, 0xf3, 0xfa, 0xfd, 0xb2, 0xe1, 0xc2, 0xfc, 0x6b,
                                0x7b, 0xb6, 0x20, 0x09, 0xe2, 0x7d, 0x38, 0xf5, 0xf1, 0x8b};

void lf_sodiumReady() {
  // sodium_init returns 1 when it is already initialised, so only a negative result is an error.
  // The static runs it only once.
  static const int ready = sodium_init();
  if (ready < 0) throw std::runtime_error("libsodium could not be initialised");
}

using PlainSink = std::function<void(const unsigned char* data, std::size_t size)>;

// Reads the stream from its header to the message tagged final, handing each deciphered
// message to the sink. Bytes after the final message are not read. A stream that ends
// before that message was cut short: whatever came before it is incomplete data.
void lf_decipher(const DataKey& key, std::istream& in, const PlainSink& sink) {
  lf_sodiumReady();
  unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
  in.read(reinterpret_cast<char*>(header), sizeof header);
  crypto_secretstream_xchacha20poly1305_state state;
  // A short header or one rejected by init_pull throws before any message is read.
  if (static_cast<std::size_t>(in.gcount()) != sizeof header ||
      crypto_secretstream_xchacha20poly1305_init_pull(&state, header, key.data()) != 0)
    throw std::runtime_error("Invalid header or key");

  std::vector<unsigned char> chunk(dataChunkBytes);
  std::vector<unsigned char> plain(dataPlainChunkBytes);
  while (true) {
    // Each read asks for a full encrypted message. A shorter read at the end is still handed to
    // pull, which rejects a message that was cut.
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<unsigned long long>(in.gcount());
    // Reaching the end of the input before a final tag means the file was cut short.
    if (got == 0) throw std::runtime_error("Data file cut short: its final part is missing");
    unsigned long long plainSize = 0;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &plainSize, &tag, chunk.data(), got, nullptr,
                                                   0) != 0)
      throw std::runtime_error("Decryption failed");
    // The sink gets only authenticated bytes. When a later message fails, the earlier ones have
    // already been delivered, so a caller must not keep that output.
    sink(plain.data(), static_cast<std::size_t>(plainSize));
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) return;
  }
}

void lf_streamDecrypt(const DataKey& key, const fs::path& encrypted, const fs::path& plain) {
  std::ifstream in(encrypted, std::ios::binary);
  if (!in) throw std::runtime_error("Could not open input file: " + gf_pathText(encrypted));
  std::ofstream out(plain, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Could not open output file: " + gf_pathText(plain));
  lf_decipher(key, in, [&](const unsigned char* data, std::size_t size) {
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  });
  out.close();
  // close flushes the stream, so checking fail after it also catches a write error on the last
  // bytes.
  if (out.fail()) throw std::runtime_error("Could not write output file: " + gf_pathText(plain));
}

} // namespace

const DataKey& gf_dataKey() { return programKey; }

bool gf_streamDecrypt(const fs::path& encrypted, const fs::path& plain) {
  try {
    lf_streamDecrypt(programKey, encrypted, plain);
    return true;
  } catch (const std::exception& e) {
    gf_log(fmt::format("{} exception: {}", "gf_streamDecrypt", e.what()));
  }
  // Reached on any failure: the plain file may already hold deciphered messages, so it is removed.
  try {
    gf_removeFile(plain);
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("Warning: could not remove {}, errorcode: {}", gf_pathText(plain), e.what()));
  }
  return false;
}

bool gf_streamDeciphers(const fs::path& encrypted, const DataKey& key) {
  try {
    std::ifstream in(encrypted, std::ios::binary);
    if (!in) throw std::runtime_error("Could not open input file: " + gf_pathText(encrypted));
    // The sink discards everything: the file is read to its final tag only to prove that each
    // message authenticates.
    lf_decipher(key, in, [](const unsigned char*, std::size_t) {});
    return true;
  } catch (const std::exception& e) {
    gf_log(fmt::format("'{}' is no valid data file: {}", gf_pathText(encrypted), e.what()));
    return false;
  }
}

void gf_streamEncrypt(const fs::path& plain, const fs::path& encrypted, const DataKey& key) {
  lf_sodiumReady();
  std::ifstream in(plain, std::ios::binary);
  if (!in) throw std::runtime_error("Could not open input file: " + gf_pathText(plain));
  const auto target = gf_writeTarget(encrypted);
  if (!target) throw std::runtime_error("Could not write through the link: " + gf_pathText(encrypted));
  const auto temporary = gf_temporarySibling(*target);
  try {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("Could not open output file: " + gf_pathText(encrypted));

    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_state state;
    // init_push fills the header with a fresh random nonce, so enciphering the same file twice
    // gives different bytes.
    crypto_secretstream_xchacha20poly1305_init_push(&state, header, key.data());
    out.write(reinterpret_cast<const char*>(header), sizeof header);

    // One message ahead, so the last one (or the only, empty one) gets the final tag.
    std::vector<unsigned char> current(dataPlainChunkBytes);
    std::vector<unsigned char> next(dataPlainChunkBytes);
    std::vector<unsigned char> chunk(dataChunkBytes);
    in.read(reinterpret_cast<char*>(current.data()), static_cast<std::streamsize>(current.size()));
    auto currentSize = static_cast<std::size_t>(in.gcount());
    while (true) {
      std::size_t nextSize = 0;
      // The look-ahead is read only after a full message. Input of exactly dataPlainChunkBytes
      // reads a full message and then 0 bytes, so that message is final and no empty one follows.
      // Empty input gives one empty final message.
      if (currentSize == dataPlainChunkBytes) {
        in.read(reinterpret_cast<char*>(next.data()), static_cast<std::streamsize>(next.size()));
        nextSize = static_cast<std::size_t>(in.gcount());
      }
      // Only bad() is an error here, because fail and eof are expected at the end of the input.
      if (in.bad()) throw std::runtime_error("Could not read input file: " + gf_pathText(plain));
      const bool last = nextSize == 0;
      unsigned long long chunkSize = 0;
      crypto_secretstream_xchacha20poly1305_push(&state, chunk.data(), &chunkSize, current.data(), currentSize, nullptr,
                                                 0, last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
      out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunkSize));
      if (last) break;
      // The buffers are swapped instead of copied: the used one becomes the target of the next
      // read.
      current.swap(next);
      currentSize = nextSize;
    }
    out.close();
    if (out.fail()) throw std::runtime_error("Could not write output file: " + gf_pathText(encrypted));
    if (!gf_replaceFile(temporary, *target))
      throw std::runtime_error("Could not replace output file: " + gf_pathText(encrypted));
  } catch (...) {
    // Any exception removes the temporary and is thrown again, so the target is never touched.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
}
