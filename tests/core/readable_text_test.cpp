#include "core/readable_text.h"

#include "core/ansi_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Case {
  std::string what;
  std::string text;
  std::string shown;
};

// Builds the string from a pointer and an explicit size, so an embedded or final NUL is kept; a
// plain literal would end at the first NUL.
std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }

} // namespace

TEST(ReadableText, EveryLineBecomesReadableUtf8) {
  const std::vector<Case> cases{
      {"plain ASCII", "D:\\AI Aircraft\\Boeing 737", "D:\\AI Aircraft\\Boeing 737"},
      {"a tab", "Errors:\tnone", "Errors:\tnone"},
      // A quote never starts a line of its own, whatever breaks it.
      {"a line feed", "KLM1,\n2024 Hivemoor version 11", "KLM1,\\n2024 Hivemoor version 11"},
      {"line feeds at both ends", "\nN1\n", "\\nN1\\n"},
      {"CR and LF", "a\r\nb", "a\\r\\nb"},
      {"the line separator",
       "a\xE2\x80\xA8"
       "b",
       "a\\u2028b"},
      {"the paragraph separator",
       "a\xE2\x80\xA9"
       "b",
       "a\\u2029b"},
      {"the letters beside the separators", "\xE2\x80\xA7\xE2\x80\xAA", "\xE2\x80\xA7\xE2\x80\xAA"},
      {"valid UTF-8 of 2, 3 and 4 bytes", "Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x9B\xA9",
       "Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x9B\xA9"},
      {"a Latin-1 byte", "Caf\xE9 AI", "Caf\\xE9 AI"},
      {"a NUL inside", bytes("texture=A\0B", 11), "texture=A\\0B"},
      {"a NUL at the end", bytes("atc_id=N3HV\0", 12), "atc_id=N3HV\\0"},
      {"the CR a UTF-16 line keeps", "Path=D:\\One\r", "Path=D:\\One\\r"},
      {"a CR inside", "a\rb", "a\\rb"},
      {"escape and delete", "\x1B[31mred\x7F", "\\x1B[31mred\\x7F"},
      {"a lone continuation byte", "x\x80y", "x\\x80y"},
      {"a sequence cut short at the end", "euro \xE2\x82", "euro \\xE2\\x82"},
      {"a sequence cut short by ASCII",
       "\xC3"
       "A",
       "\\xC3A"},
      {"an over-long slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"an over-long 3-byte form", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
      {"a UTF-16 surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"bytes no UTF-8 begins with", "\xFF\xFE", "\\xFF\\xFE"},
      {"NEL, a C1 control character and a line break",
       "a\xC2\x85"
       "b",
       "a\\u0085b"},
      {"the first letter after the C1 controls", "\xC2\xA0", "\xC2\xA0"},
      {"a backslash stays one", "\\0", "\\0"},
      {"empty", "", ""},
  };
  // The output is fed in a second time and must come back unchanged. The "\\0" case shows that a
  // backslash is never doubled, which makes this possible.
  for (const auto& c : cases) {
    EXPECT_EQ(gf_readableText(c.text), c.shown) << c.what;
    // What is shown once shows the same again: a line may pass two writers.
    EXPECT_EQ(gf_readableText(c.shown), c.shown) << c.what;
  }
}

TEST(ReadableText, AnsiTextIsTakenThroughTheCodePage) {
  // Skipped unless the code page is 1252, since only there does 0xE9 map to the expected two UTF-8
  // bytes.
  if (gf_ansiCodePage() != 1252) GTEST_SKIP() << "the ANSI cases are Windows-1252 text";
  const std::vector<Case> ansi{
      {"an accented folder name", "D:\\Sc\xE9nery\\A\xE9roports", "D:\\Sc\xC3\xA9nery\\A\xC3\xA9roports"},
      {"ASCII", "D:\\AI", "D:\\AI"},
      {"a NUL", bytes("D:\\A\0B", 6), "D:\\A\\0B"},
      {"the CR of a line", "D:\\Caf\xE9\r", "D:\\Caf\xC3\xA9\\r"},
  };
  // The accented byte is converted to UTF-8, while NUL and CR are still escaped after the
  // conversion.
  for (const auto& c : ansi) EXPECT_EQ(gf_readableText(c.text, TextEncoding::Ansi), c.shown) << c.what;
  // Text of the other encodings is UTF-8 already: a Latin-1 byte in it is no letter.
  for (const auto encoding :
       {TextEncoding::Utf8WithBom, TextEncoding::Utf8WithoutBom, TextEncoding::Unicode, TextEncoding::UnicodeBigEndian})
    EXPECT_EQ(gf_readableText("D:\\Caf\xE9", encoding), "D:\\Caf\\xE9");
}

// Runs of line feeds at the start or the end stay as they are, while those between text are
// escaped: "\n\na\nb\n" keeps both leading feeds and the last one and escapes only the middle one.
// A CR is escaped even just before the last line feed.
TEST(ReadableText, ALineKeepsOnlyTheBlankLinesAroundItsText) {
  const std::vector<Case> cases{
      {"the program's blank line before a block", "\nErrors:", "\nErrors:"},
      {"and after it", "Restarting after 9 seconds\n\n\n", "Restarting after 9 seconds\n\n\n"},
      {"only line feeds", "\n", "\n"},
      {"a quote that breaks the line", "exception: 1,2\n00:00 (utc) Hivemoor", "exception: 1,2\\n00:00 (utc) Hivemoor"},
      {"between blank lines", "\n\na\nb\n", "\n\na\\nb\n"},
      {"a CR before the last line feed", "a\r\n", "a\\r\n"},
      {"a separator at the end", "a\xE2\x80\xA8", "a\\u2028"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gf_readableLine(c.text), c.shown) << c.what;
}

// Each entry is escaped on its own, but its line feeds are kept, even those inside the text; a CR,
// a NUL or a Latin-1 byte is still escaped.
TEST(ReadableText, LinesOfAReport) {
  // A report's entry may be written in several lines; what it quotes is made readable where
  // it is quoted.
  EXPECT_EQ(gf_readableLines({"one", bytes("t\0wo", 4),
                              "thr\xE9"
                              "e",
                              "aborted, \nerror\npath\r"}),
            (std::vector<std::string>{"one", "t\\0wo", "thr\\xE9e", "aborted, \nerror\npath\\r"}));
}
