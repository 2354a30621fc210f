/*
 * Test fixtures that set up scratch state and put it back: a uniquely named temporary folder
 * removed with its contents, a working-folder change undone on destruction, and a log opened in
 * its own temporary folder and read back. LogCapture owns a TempDir, and its destructor body
 * closes the log before that member is destroyed and the folder removed. Free helpers read and
 * write whole files as raw bytes and build encoded file contents from UTF-8 text.
 */
#include "support/test_support.h"

#include "core/files.h"
#include "core/log.h"
#include "core/utf16.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir(std::string_view prefix) {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  // The name joins a random number with a process-wide counter; create_directories returns false
  // when the folder already exists, so a clash retries, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = fs::temp_directory_path() /
                     (std::string(prefix) + "-" + std::to_string(device()) + "-" + std::to_string(counter++));
    if (fs::create_directories(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The error_code overloads keep destructors from throwing when removal or the restore fails.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path TempDir::operator/(std::string_view name) const { return path_ / gf_pathFromText(name); }

ScopedCurrentPath::ScopedCurrentPath(const fs::path& path) : previous_(fs::current_path()) { fs::current_path(path); }

ScopedCurrentPath::~ScopedCurrentPath() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

LogCapture::LogCapture() : dir_("hvm-log") { gf_openLog(file()); }

LogCapture::~LogCapture() { gf_closeLog(); }

std::vector<std::string> LogCapture::lines() const {
  std::ifstream in(file());
  std::vector<std::string> result;
  std::string line;
  // The first line read is the banner and is always dropped.
  bool banner = true;
  while (std::getline(in, line)) {
    // Stripping a trailing CR lets CRLF files compare like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (banner) {
      banner = false;
      continue;
    }
    result.push_back(line);
  }
  return result;
}

bool LogCapture::contains(std::string_view text) const {
  for (const auto& line : lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string utf16leBytes(std::string_view utf8) {
  // Each UTF-16 unit is written low byte first after the FF FE mark, so U+00E9 gives E9 00.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : gf_utf8ToUtf16(utf8)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string windows1252Bytes(std::string_view utf8) {
  std::string bytes;
  // Each unit is cut to its low byte, so only characters up to U+00FF come through unchanged, with
  // U+00E9 becoming E9.
  for (const char16_t c : gf_utf8ToUtf16(utf8)) bytes += static_cast<char>(c);
  return bytes;
}

} // namespace testing_support
