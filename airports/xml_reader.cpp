/*
 * Turns an XML file into a stream of element starts and ends without building a tree.
 * gf_loadXmlBytes either keeps a mapped UTF-8 file where it lies or copies and converts it through
 * lf_parseBytes, giving NUL-terminated UTF-8. XmlReader walks those bytes with one cursor, s_, and
 * keeps a stack of open element names as views into them, so the XmlBytes must outlive the reader
 * and every name or value it hands out. Each call to next() yields one event. The first refusal
 * records pugixml's status in finished_, and every later call returns it again. Wherever a check
 * would meet the terminating NUL, it looks at lastChar_ instead, the character set apart at the
 * end of the buffer.
 */
#include "airports/xml_reader.h"

#include <algorithm>
#include <cstring>

namespace {

// pugixml's character classes.
bool lf_isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Every byte from 128 up counts, so multi-byte UTF-8 sequences pass through names unchecked.
bool lf_isStartSymbol(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 128 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':';
}
// Digits, '-' and '.' are allowed only after the first character: "parkpos-2" is a name, "2x" is
// not.
bool lf_isSymbol(char c) { return lf_isStartSymbol(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Unicode to UTF-8 as pugixml writes it, also for values beyond U+10FFFF.
char* lf_writeUtf8(char* out, std::uint32_t ch) {
  // Each byte keeps only the low eight bits of what it is given.
  const auto put = [&](std::uint32_t byte) { *out++ = static_cast<char>(static_cast<std::uint8_t>(byte)); };
  // Example: U+00E9 (233) is at least 0x80 and below 0x800, so it is written as 0xC3 (0xC0 | 3)
  // and 0xA9 (0x80 | 0x29).
  if (ch < 0x80) {
    put(ch);
  } else if (ch < 0x800) {
    put(0xC0 | (ch >> 6));
    put(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    put(0xE0 | (ch >> 12));
    put(0x80 | ((ch >> 6) & 0x3F));
    put(0x80 | (ch & 0x3F));
  } else {
    put(0xF0 | (ch >> 18));
    put(0x80 | ((ch >> 12) & 0x3F));
    put(0x80 | ((ch >> 6) & 0x3F));
    put(0x80 | (ch & 0x3F));
  }
  return out;
}

// One entity at s ('&'): its replacement goes to out and the text after it is returned; an
// entity pugixml does not know stays as it is, up to the character that told it so. The
// value's closing quote ends every entity, so none reads beyond it.
const char* lf_entity(const char* s, char*& out) {
  // stre scans from the character after '&'. keep copies [s, stre), the '&' and everything read so
  // far, and lf_decode resumes at stre, the character that showed the entity unknown.
  const char* stre = s + 1;
  const auto keep = [&] {
    // memmove, because in an in-place decode out trails s in the same buffer and the two ranges
    // may overlap.
    std::memmove(out, s, static_cast<std::size_t>(stre - s));
    out += stre - s;
    return stre;
  };
  // Writes the one replacement character and steps past the ';'.
  const auto replace = [&](char c) {
    *out++ = c;
    return ++stre;
  };
  switch (*stre) {
  case '#': {
    unsigned int code = 0;
    // Only a lower-case 'x' starts the hex form: "&#X41;" goes to the decimal branch, where 'X' is
    // no digit, so the text is kept as it is.
    if (stre[1] == 'x') {
      stre += 2;
      char ch = *stre;
      // "&#x;" has no digits and is kept as it is.
      if (ch == ';') return keep();
      for (;;) {
        // The unsigned cast makes every character below '0' wrap to a huge value, so one
        // comparison tests the whole range.
        if (static_cast<unsigned int>(ch - '0') <= 9)
          code = 16 * code + static_cast<unsigned int>(ch - '0');
        else if (static_cast<unsigned int>((ch | ' ') - 'a') <= 5)
          code = 16 * code + static_cast<unsigned int>((ch | ' ') - 'a' + 10);
        else if (ch == ';')
          break;
        else
          return keep();
        ch = *++stre;
      }
    } else {
      char ch = *++stre;
      if (ch == ';') return keep();
      for (;;) {
        if (static_cast<unsigned int>(ch - '0') <= 9)
          code = 10 * code + static_cast<unsigned int>(ch - '0');
        else if (ch == ';')
          break;
        else
          return keep();
        ch = *++stre;
      }
    }
    // Steps past the ';' and writes the code point. "&#0;" writes a NUL byte, where lf_decode
    // later cuts the value.
    ++stre;
    out = lf_writeUtf8(out, code);
    return stre;
  }
  // Only "&amp;" and "&apos;" begin with 'a'. Any other letter breaks out to keep, which copies
  // the text up to the character that differed.
  case 'a':
    ++stre;
    if (*stre == 'm') {
      if (*++stre == 'p' && *++stre == ';') return replace('&');
    } else if (*stre == 'p') {
      if (*++stre == 'o' && *++stre == 's' && *++stre == ';') return replace('\'');
    }
    break;
  case 'g':
    if (*++stre == 't' && *++stre == ';') return replace('>');
    break;
  case 'l':
    if (*++stre == 't' && *++stre == ';') return replace('<');
    break;
  case 'q':
    if (*++stre == 'u' && *++stre == 'o' && *++stre == 't' && *++stre == ';') return replace('"');
    break;
  default:
    break;
  }
  return keep();
}

// Decodes [in, end), end being the value's closing quote, into out, which may be in itself:
// nothing decoded is longer than its text. The length of the value up to a NUL.
std::size_t lf_decode(const char* in, const char* end, char* out) {
  // Decoding in place works because out never overtakes in: each entity or "\r\n" pair writes no
  // more bytes than it consumed.
  char* const begin = out;
  while (in < end) {
    const char c = *in;
    // "\r\n" becomes a single blank, and so does a lone '\r'. *++in may read the byte at end,
    // which is the closing quote or, for a std::string, its terminating NUL.
    if (c == '\r') {
      *out++ = ' ';
      if (*++in == '\n') ++in;
    } else if (c == '\n' || c == '\t') {
      *out++ = ' ';
      ++in;
    } else if (c == '&') {
      in = lf_entity(in, out);
    } else {
      *out++ = *in++;
    }
  }
  // A NUL written for "&#0;" ends the value. Example: "a&#0;b" decodes to "a", NUL, "b" and the
  // length returned is 1.
  const auto length = static_cast<std::size_t>(out - begin);
  const void* nul = std::memchr(begin, 0, length);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : length;
}

// A value containing none of these characters decodes to itself, so it is returned and the buffer
// is left untouched.
bool lf_plain(std::string_view raw) { return raw.find_first_of("&\r\n\t") == std::string_view::npos; }

// The encodings pugixml tells apart by the first bytes and the declaration.
enum class Encoding { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Latin1 };

bool lf_isSymbolByte(std::uint8_t c) { return lf_isSymbol(static_cast<char>(c)); }

// The encoding named in a declaration <?xml ... encoding="..."?>, as pugixml finds it.
std::string_view lf_declaredEncoding(std::string_view data) {
  // The declaration counts only at the very start, with "<?xml" followed by a blank. Data shorter
  // than six bytes has none.
  if (data.size() < 6 || data.substr(0, 5) != "<?xml" || !lf_isSpace(data[5])) return {};
  // The scan stops at the first '?', which ends the declaration. The first "en" found decides the
  // result: if it does not spell out encoding="...", no name is returned.
  for (std::size_t i = 6; i + 1 < data.size(); ++i) {
    if (data[i] == '?') return {};
    if (data[i] != 'e' || data[i + 1] != 'n') continue;
    std::size_t at = i;
    const auto scan = [&](char c) {
      if (at >= data.size() || data[at] != c) return false;
      ++at;
      return true;
    };
    const auto skipSpace = [&] {
      while (at < data.size() && lf_isSpace(data[at])) ++at;
    };
    for (const char c : std::string_view("encoding"))
      if (!scan(c)) return {};
    skipSpace();
    if (!scan('=')) return {};
    skipSpace();
    // A double quote is used when present; anything else must be a single quote, or scan fails.
    const char quote = at < data.size() && data[at] == '"' ? '"' : '\'';
    if (!scan(quote)) return {};
    const std::size_t start = at;
    while (at < data.size() && lf_isSymbolByte(static_cast<std::uint8_t>(data[at]))) ++at;
    const auto name = data.substr(start, at - start);
    // The closing quote must be of the same kind as the opening one, and the name may hold only
    // symbol characters.
    if (!scan(quote)) return {};
    return name;
  }
  return {};
}

bool lf_sameIgnoringCase(std::string_view a, std::string_view lowerB) {
  if (a.size() != lowerB.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // pugixml folds only the letters' case, by setting the 0x20 bit.
    const char b = lowerB[i];
    const bool letter = b >= 'a' && b <= 'z';
    // Only positions where lowerB has a letter are folded. Digits and hyphens must match exactly,
    // so "ISO_8859-1" does not match "iso-8859-1".
    if ((letter ? (a[i] | ' ') : a[i]) != b) return false;
  }
  return true;
}

Encoding lf_guessEncoding(std::string_view data) {
  // Fewer than four bytes cannot be told apart from UTF-8.
  if (data.size() < 4) return Encoding::Utf8;
  const auto d = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  const auto d0 = d(0), d1 = d(1), d2 = d(2), d3 = d(3);
  // The byte order marks are tested before the bare '<' patterns, and UTF-32LE's FF FE 00 00
  // before UTF-16LE's FF FE, since the former begins with the latter.
  if (d0 == 0 && d1 == 0 && d2 == 0xfe && d3 == 0xff) return Encoding::Utf32Be;
  if (d0 == 0xff && d1 == 0xfe && d2 == 0 && d3 == 0) return Encoding::Utf32Le;
  if (d0 == 0xfe && d1 == 0xff) return Encoding::Utf16Be;
  if (d0 == 0xff && d1 == 0xfe) return Encoding::Utf16Le;
  if (d0 == 0xef && d1 == 0xbb && d2 == 0xbf) return Encoding::Utf8;
  // Without a mark, the encoding is inferred from how '<' (0x3C) and '?' (0x3F) are laid out in
  // the first four bytes.
  if (d0 == 0 && d1 == 0 && d2 == 0 && d3 == 0x3c) return Encoding::Utf32Be;
  if (d0 == 0x3c && d1 == 0 && d2 == 0 && d3 == 0) return Encoding::Utf32Le;
  if (d0 == 0 && d1 == 0x3c && d2 == 0 && d3 == 0x3f) return Encoding::Utf16Be;
  if (d0 == 0x3c && d1 == 0 && d2 == 0x3f && d3 == 0) return Encoding::Utf16Le;
  if (d0 == 0 && d1 == 0x3c) return Encoding::Utf16Be;
  if (d0 == 0x3c && d1 == 0) return Encoding::Utf16Le;
  // Latin-1 is never guessed from the bytes; only the declaration selects it.
  if (data.substr(0, 4) == "<?xm") {
    const auto name = lf_declaredEncoding(data);
    // iso-8859-1 and latin1, the letters in any case (the digits and hyphens as they are).
    if (lf_sameIgnoringCase(name, "iso-8859-1") || lf_sameIgnoringCase(name, "latin1")) return Encoding::Latin1;
  }
  return Encoding::Utf8;
}

// UTF-16 or UTF-32 units as pugixml decodes them: a surrogate without its partner is
// dropped, a unit beyond U+10FFFF is written all the same.
std::string lf_fromUtf16(std::string_view data, bool bigEndian) {
  // An odd trailing byte is dropped.
  const std::size_t count = data.size() / 2;
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<std::uint8_t>(data[2 * i]);
    const auto b = static_cast<std::uint8_t>(data[2 * i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  // Three bytes per unit is enough: a single unit needs at most three, and a surrogate pair needs
  // four for its two units.
  std::string out(count * 3, '\0');
  char* o = out.data();
  for (std::size_t i = 0; i < count;) {
    const auto lead = unit(i);
    // The unsigned subtraction accepts 0xE000..0xFFFF, because anything below 0xE000 wraps to a
    // large value.
    if (lead < 0xD800 || lead - 0xE000 < 0x2000) {
      o = lf_writeUtf8(o, lead);
      i += 1;
    } else if (lead - 0xD800 < 0x400 && count - i >= 2 && unit(i + 1) - 0xDC00 < 0x400) {
      o = lf_writeUtf8(o, 0x10000 + ((lead & 0x3ff) << 10) + (unit(i + 1) & 0x3ff));
      i += 2;
    } else {
      // A lone surrogate, or a high surrogate with no valid low one after it, is skipped without
      // output.
      i += 1;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string lf_fromUtf32(std::string_view data, bool bigEndian) {
  const std::size_t count = data.size() / 4;
  std::string out(count * 4, '\0');
  char* o = out.data();
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t u = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // For big-endian the bytes are read in order, for little-endian from the last one, so u is
      // built most significant byte first either way.
      const auto b = static_cast<std::uint8_t>(data[4 * i + (bigEndian ? k : 3 - k)]);
      u = u << 8 | b;
    }
    o = lf_writeUtf8(o, u);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

// The bytes of a file as pugixml's load_file parses them.
XmlBytes lf_parseBytes(std::string data) {
  XmlBytes bytes;
  const auto encoding = lf_guessEncoding(data);
  switch (encoding) {
  case Encoding::Utf8:
    // A UTF-8 byte order mark stays in the text; the XmlReader constructor steps over it.
    bytes.text = std::move(data);
    break;
  case Encoding::Utf16Le:
  case Encoding::Utf16Be:
    bytes.text = lf_fromUtf16(data, encoding == Encoding::Utf16Be);
    break;
  case Encoding::Utf32Le:
  case Encoding::Utf32Be:
    bytes.text = lf_fromUtf32(data, encoding == Encoding::Utf32Be);
    break;
  case Encoding::Latin1:
    // Each Latin-1 byte is its own code point, and one above 127 takes two UTF-8 bytes, so twice
    // the size is enough.
    if (std::any_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) > 127; })) {
      std::string out(data.size() * 2, '\0');
      char* o = out.data();
      for (const char c : data) o = lf_writeUtf8(o, static_cast<unsigned char>(c));
      out.resize(static_cast<std::size_t>(o - out.data()));
      bytes.text = std::move(out);
    } else {
      // Plain ASCII is parsed where it lies, and then pugixml sets the file's own last
      // character apart, not a NUL after it.
      bytes.lastChar = data.back();
      data.pop_back();
      bytes.text = std::move(data);
    }
    break;
  }
  return bytes;
}

} // namespace

XmlBytes gf_loadXmlBytes(const std::filesystem::path& path) {
  // The mapping is owned through a pointer so that XmlBytes can take it over by move.
  auto mapped = std::make_unique<MappedFile>(path);
  if (!mapped->isOpen()) {
    XmlBytes bytes;
    // found() separates a file that exists but could not be read from one that is missing.
    bytes.status = mapped->found() ? pugi::status_io_error : pugi::status_file_not_found;
    return bytes;
  }
  const std::string_view data(mapped->data(), mapped->size());
  // UTF-8 is read where it lies, when a NUL follows it there.
  if (mapped->nulAfterEnd() && lf_guessEncoding(data) == Encoding::Utf8) {
    XmlBytes bytes;
    bytes.mapped = std::move(mapped);
    return bytes;
  }
  // Otherwise the data is copied into a std::string, which brings its own NUL, and converted.
  return lf_parseBytes(std::string(data));
}

XmlBytes gf_xmlBytesOfText(std::string_view text) {
  XmlBytes bytes;
  // The text is cut at its first NUL and is not converted, so it must already be UTF-8. lastChar
  // stays 0.
  bytes.text = std::string(text.substr(0, text.find('\0')));
  return bytes;
}

std::string gf_decodeXmlValue(std::string_view raw) {
  if (lf_plain(raw)) return std::string(raw);
  std::string value(raw);
  // The text ends at its closing quote in the file; here a NUL stands in for it.
  value.resize(lf_decode(value.data(), value.data() + value.size(), value.data()));
  return value;
}

XmlReader::XmlReader(XmlBytes& bytes, Values values)
    : s_(bytes.data()), lastChar_(bytes.lastChar), decode_(values == Values::Decoded) {
  open_.reserve(8);
  attributes_.reserve(16);
  // A loading failure is kept as the status, and the first next() returns Refused.
  if (bytes.status != pugi::status_ok) {
    lf_refuse(bytes.status);
    return;
  }
  // The && chain stops at a NUL, so an empty buffer is never read past its end.
  if (static_cast<unsigned char>(s_[0]) == 0xef && static_cast<unsigned char>(s_[1]) == 0xbb &&
      static_cast<unsigned char>(s_[2]) == 0xbf)
    s_ += 3;
}

// Setting finished_ makes every later next() return Refused at once, so status_ keeps the first
// fault.
XmlReader::Event XmlReader::lf_refuse(pugi::xml_parse_status status) {
  status_ = status;
  finished_ = Event::Refused;
  return Event::Refused;
}

XmlReader::Event XmlReader::next() {
  // The End of a self-closing element is delivered on the call after its Start. Its depth is the
  // stack size after the pop, the same value its Start had.
  if (pendingEnd_) {
    pendingEnd_ = false;
    name_ = open_.back();
    open_.pop_back();
    depth_ = open_.size();
    return Event::End;
  }
  if (finished_) return *finished_;
  while (*s_ != 0) {
    if (*s_ == '<') {
      ++s_;
      if (const auto event = lf_tag()) return *event;
      continue;
    }
    // Text: blanks between tags, or content, which is passed over.
    char* mark = s_;
    while (lf_isSpace(*s_)) ++s_;
    if (*s_ == '<' || *s_ == 0) continue;
    s_ = mark;
    while (*s_ != 0 && *s_ != '<') ++s_;
    if (*s_ == 0) break;
    ++s_;
    // pugixml looks for the end of an element's content after its '<'.
    if (!open_.empty() && *s_ == 0) break;
    if (const auto event = lf_tag()) return *event;
  }
  // Elements still open at the end of the buffer.
  if (!open_.empty()) return lf_refuse(pugi::status_end_element_mismatch);
  // pugixml set a last '<' apart; the document would have gone on.
  if (lastChar_ == '<') return lf_refuse(pugi::status_unrecognized_tag);
  // A document holding only declarations, comments or text, with no element at all.
  if (!sawElement_) return lf_refuse(pugi::status_no_document_element);
  finished_ = Event::Done;
  return Event::Done;
}

// After a '<': an element's start or end, a refusal, or nothing for what is passed over.
std::optional<XmlReader::Event> XmlReader::lf_tag() {
  if (lf_isStartSymbol(*s_)) return lf_startElement();
  if (*s_ == '/') return lf_endElement();
  if (*s_ == '?') return lf_question() ? std::nullopt : std::optional(Event::Refused);
  if (*s_ == '!') return lf_exclamation() ? std::nullopt : std::optional(Event::Refused);
  // "<?" cut off at the buffer end, with '?' set apart.
  if (*s_ == 0 && lastChar_ == '?') return lf_refuse(pugi::status_bad_pi);
  return lf_refuse(pugi::status_unrecognized_tag);
}

XmlReader::Event XmlReader::lf_opened(bool selfClosing) {
  open_.push_back(name_);
  // Example: the root element's Start reports depth 0.
  depth_ = open_.size() - 1;
  // For a self-closing element, the next call to next() pops it and returns End.
  pendingEnd_ = selfClosing;
  return Event::Start;
}

XmlReader::Event XmlReader::lf_startElement() {
  // lf_tag calls this only on a name-start character, so the name is never empty.
  const char* start = s_;
  while (lf_isSymbol(*s_)) ++s_;
  name_ = std::string_view(start, static_cast<std::size_t>(s_ - start));
  attributes_.clear();
  sawElement_ = true;
  const char ch = *s_++;
  if (ch == '>') return lf_opened(false);
  if (lf_isSpace(ch)) return lf_attributes();
  if (ch == '/') {
    // The '/' must be followed by '>' or by the buffer end with '>' set apart. The cursor advances
    // only over a real '>', so it stays on the NUL otherwise.
    if (!lf_endsWith(*s_, '>')) return lf_refuse(pugi::status_bad_start_element);
    s_ += *s_ == '>';
    return lf_opened(true);
  }
  // A name that runs to the buffer end is accepted only when '>' was set apart. The cursor steps
  // back onto the NUL so the next loop ends.
  if (ch == 0) {
    --s_;
    if (lastChar_ != '>') return lf_refuse(pugi::status_bad_start_element);
    return lf_opened(false);
  }
  return lf_refuse(pugi::status_bad_start_element);
}

XmlReader::Event XmlReader::lf_attributes() {
  for (;;) {
    while (lf_isSpace(*s_)) ++s_;
    if (lf_isStartSymbol(*s_)) {
      const char* start = s_;
      while (lf_isSymbol(*s_)) ++s_;
      const std::string_view attributeName(start, static_cast<std::size_t>(s_ - start));
      // Blanks are allowed on either side of '='.
      char ch = *s_++;
      if (lf_isSpace(ch)) {
        while (lf_isSpace(*s_)) ++s_;
        ch = *s_++;
      }
      if (ch != '=') return lf_refuse(pugi::status_bad_attribute);
      while (lf_isSpace(*s_)) ++s_;
      if (*s_ != '"' && *s_ != '\'') return lf_refuse(pugi::status_bad_attribute);
      const char quote = *s_++;
      // A mutable pointer, because Decoded mode rewrites the value in place.
      char* value = s_;
      while (*s_ != quote && *s_ != 0) ++s_;
      if (*s_ == 0) return lf_refuse(pugi::status_bad_attribute);
      std::string_view raw(value, static_cast<std::size_t>(s_ - value));
      // The decoded value shrinks within its own bytes. The leftover bytes up to the quote are
      // never read again, and earlier values lie before them.
      if (decode_ && !lf_plain(raw)) raw = std::string_view(value, lf_decode(value, s_, value));
      attributes_.push_back({attributeName, raw});
      ++s_;
      // A name directly after the closing quote, as in a="1"b="2", is refused.
      if (lf_isStartSymbol(*s_)) return lf_refuse(pugi::status_bad_attribute);
    } else if (*s_ == '/') {
      ++s_;
      if (*s_ == '>') {
        ++s_;
      } else if (!(*s_ == 0 && lastChar_ == '>')) {
        return lf_refuse(pugi::status_bad_start_element);
      }
      return lf_opened(true);
    } else if (*s_ == '>' || (*s_ == 0 && lastChar_ == '>')) {
      s_ += *s_ == '>';
      return lf_opened(false);
    } else {
      return lf_refuse(pugi::status_bad_start_element);
    }
  }
}

XmlReader::Event XmlReader::lf_endElement() {
  ++s_;
  // An end tag with no element open.
  if (open_.empty()) return lf_refuse(pugi::status_end_element_mismatch);
  const std::string_view open = open_.back();
  std::size_t i = 0;
  while (lf_isSymbol(*s_)) {
    // Each name character must match the open name in turn. A longer end name fails once i reaches
    // open.size().
    if (i == open.size() || *s_++ != open[i++]) return lf_refuse(pugi::status_end_element_mismatch);
  }
  if (i < open.size()) {
    // Example: open "ab" and a buffer ending in "</a" with 'b' set apart. The missing last letter
    // makes this a bad end element, not a mismatch.
    if (*s_ == 0 && open[i] == lastChar_ && i + 1 == open.size()) return lf_refuse(pugi::status_bad_end_element);
    return lf_refuse(pugi::status_end_element_mismatch);
  }
  while (lf_isSpace(*s_)) ++s_;
  if (*s_ == 0) {
    if (lastChar_ != '>') return lf_refuse(pugi::status_bad_end_element);
  } else {
    if (*s_ != '>') return lf_refuse(pugi::status_bad_end_element);
    ++s_;
  }
  name_ = open;
  open_.pop_back();
  depth_ = open_.size();
  return Event::End;
}

// <?target ...?>: declarations and processing instructions are passed over.
bool XmlReader::lf_question() {
  ++s_;
  // "<?" must be followed directly by a name-start character, so "<? x?>" is refused.
  if (!lf_isStartSymbol(*s_)) return lf_refuse(pugi::status_bad_pi), false;
  while (lf_isSymbol(*s_)) ++s_;
  if (*s_ == 0) return lf_refuse(pugi::status_bad_pi), false;
  while (*s_ != 0 && !(s_[0] == '?' && lf_endsWith(s_[1], '>'))) ++s_;
  if (*s_ == 0) return lf_refuse(pugi::status_bad_pi), false;
  // Steps over a real "?>". When the '>' was set apart, the cursor moves only past '?' onto the
  // NUL.
  s_ += s_[1] == '>' ? 2 : 1;
  return true;
}

// <!-- -->, <![CDATA[ ]]> and <!DOCTYPE >, all passed over.
bool XmlReader::lf_exclamation() {
  ++s_;
  if (*s_ == '-') {
    ++s_;
    if (*s_ != '-') return lf_refuse(pugi::status_bad_comment), false;
    ++s_;
    while (*s_ != 0 && !(s_[0] == '-' && s_[1] == '-' && lf_endsWith(s_[2], '>'))) ++s_;
    if (*s_ == 0) return lf_refuse(pugi::status_bad_comment), false;
    // Steps over a real "-->", or over just "--" when the '>' was set apart.
    s_ += s_[2] == '>' ? 3 : 2;
    return true;
  }
  if (*s_ == '[') {
    if (!(*++s_ == 'C' && *++s_ == 'D' && *++s_ == 'A' && *++s_ == 'T' && *++s_ == 'A' && *++s_ == '['))
      return lf_refuse(pugi::status_bad_cdata), false;
    ++s_;
    // Carriage returns aside (pugixml turns them into line feeds as it goes), the section
    // ends at the first ]]>.
    while (*s_ != 0 && !(s_[0] == ']' && s_[1] == ']' && lf_endsWith(s_[2], '>'))) ++s_;
    if (*s_ == 0) return lf_refuse(pugi::status_bad_cdata), false;
    // Moves to the second ']', and then past "]>" or onto the NUL.
    ++s_;
    s_ += s_[1] == '>' ? 2 : 1;
    return true;
  }
  // The final 'E' of DOCTYPE may be the character set apart.
  if (s_[0] == 'D' && s_[1] == 'O' && s_[2] == 'C' && s_[3] == 'T' && s_[4] == 'Y' && s_[5] == 'P' &&
      lf_endsWith(s_[6], 'E')) {
    // Back to the '<', so that lf_doctypeGroup starts at "<!".
    s_ -= 2;
    // A DOCTYPE is accepted only outside every element.
    if (!open_.empty()) return lf_refuse(pugi::status_bad_doctype), false;
    if (!lf_doctypeGroup()) return false;
    // Steps over the '>' at which lf_doctypeGroup stopped, unless the buffer ended there.
    if (*s_ != 0) ++s_;
    return true;
  }
  if (*s_ == 0 && lastChar_ == '-') return lf_refuse(pugi::status_bad_comment), false;
  if (*s_ == 0 && lastChar_ == '[') return lf_refuse(pugi::status_bad_cdata), false;
  return lf_refuse(pugi::status_unrecognized_tag), false;
}

// A DOCTYPE's nested groups, as pugixml walks them: "..." '...' <?...?> <!--...--> are
// passed whole, <![ ... ]]> sections nest, <! ... > groups nest.
bool XmlReader::lf_doctypePrimitive() {
  if (*s_ == '"' || *s_ == '\'') {
    const char quote = *s_++;
    while (*s_ != 0 && *s_ != quote) ++s_;
    if (*s_ == 0) return lf_refuse(pugi::status_bad_doctype), false;
    ++s_;
  } else if (s_[0] == '<' && s_[1] == '?') {
    s_ += 2;
    while (*s_ != 0 && !(s_[0] == '?' && s_[1] == '>')) ++s_;
    if (*s_ == 0) return lf_refuse(pugi::status_bad_doctype), false;
    s_ += 2;
  } else if (s_[0] == '<' && s_[1] == '!' && s_[2] == '-' && s_[3] == '-') {
    s_ += 4;
    while (*s_ != 0 && !(s_[0] == '-' && s_[1] == '-' && s_[2] == '>')) ++s_;
    if (*s_ == 0) return lf_refuse(pugi::status_bad_doctype), false;
    s_ += 3;
  } else {
    return lf_refuse(pugi::status_bad_doctype), false;
  }
  return true;
}

// Entered at "<![". depth counts nested "<![" openings, and the section ends at the "]]>" that
// closes the first one.
bool XmlReader::lf_doctypeIgnore() {
  std::size_t depth = 0;
  s_ += 3;
  while (*s_ != 0) {
    if (s_[0] == '<' && s_[1] == '!' && s_[2] == '[') {
      s_ += 3;
      ++depth;
    } else if (s_[0] == ']' && s_[1] == ']' && s_[2] == '>') {
      s_ += 3;
      if (depth == 0) return true;
      --depth;
    } else {
      ++s_;
    }
  }
  return lf_refuse(pugi::status_bad_doctype), false;
}

bool XmlReader::lf_doctypeGroup() {
  std::size_t depth = 0;
  // Past "<!". depth counts nested "<!" groups, and a '>' at depth 0 ends the DOCTYPE with the
  // cursor on it.
  s_ += 2;
  while (*s_ != 0) {
    // "<!-" is not a group. It falls through to lf_doctypePrimitive, which accepts it only as a
    // "<!--" comment.
    if (s_[0] == '<' && s_[1] == '!' && s_[2] != '-') {
      if (s_[2] == '[') {
        if (!lf_doctypeIgnore()) return false;
      } else {
        s_ += 2;
        ++depth;
      }
    } else if (s_[0] == '<' || s_[0] == '"' || s_[0] == '\'') {
      if (!lf_doctypePrimitive()) return false;
    } else if (*s_ == '>') {
      if (depth == 0) return true;
      --depth;
      ++s_;
    } else {
      ++s_;
    }
  }
  // Reaching the buffer end is accepted only at depth 0 with '>' set apart, which stands for the
  // closing '>'.
  if (depth != 0 || lastChar_ != '>') return lf_refuse(pugi::status_bad_doctype), false;
  return true;
}
