#pragma once
// Reading one aircraft.cfg or sim.cfg whole: its encoding from its first bytes, its text
// (UTF-16 converted to UTF-8, ANSI and UTF-8 kept as their bytes stand) and its lines as
// views into that text, without their line ends. Files and lines of add-on packages can be
// anything: a file above the size cap is not read, and a line above the line cap or a line
// of a UTF-16 file that is no UTF-16 is left out, each with a line in the report of invalid
// aircraft.cfg files.
#include "core/text_files.h"
#include "liveries/cfg_lines.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

inline constexpr std::uintmax_t maxCfgFileBytes = 8u * 1024u * 1024u;
inline constexpr std::size_t maxCfgLineBytes = 64u * 1024u;

struct CfgFile {
  enum class Status { read, noEncoding, unreadable };
  Status status = Status::unreadable;
  TextEncoding encoding = TextEncoding::NoneFound;
  std::unique_ptr<char[]> text; // a move keeps it in place
  std::size_t textSize = 0;
  CfgLines lines; // views into text

  std::string_view textView() const { return {text.get(), textSize}; }

  CfgFile() = default;
  CfgFile(CfgFile&&) = default;
  CfgFile& operator=(CfgFile&&) = default;
  CfgFile(const CfgFile&) = delete;
  CfgFile& operator=(const CfgFile&) = delete;
};

CfgFile gf_readCfgFile(const std::filesystem::path& file);
