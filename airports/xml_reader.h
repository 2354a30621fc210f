#pragma once
// A forward-only reader of an XML file's elements and attributes, for stand files too large
// to hold as a document tree. It takes exactly what pugixml's load_file takes with its
// default options (same encodings, same entities and line ends in attribute values, comments,
// CDATA, DOCTYPE and processing instructions passed over) and refuses what pugixml refuses,
// with pugixml's status, so a file reads the same whichever reader reads it. Text content
// is passed over: the stand files carry everything in attributes.
#include "core/mapped_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

// A file's bytes as the reader reads them: UTF-8 followed by a NUL, and the last character
// pugixml reads apart (it ends its buffer with a NUL and remembers the character it replaced).
// A UTF-8 file is read where the system maps it; a file in another encoding is converted.
struct XmlBytes {
  std::string text;                   // the bytes when they are not the mapped file's
  std::unique_ptr<MappedFile> mapped; // the file's own bytes
  char lastChar = 0;
  pugi::xml_parse_status status = pugi::status_ok; // of the loading: not found, read error

  char* data() { return mapped ? mapped->data() : text.data(); }
};

// The file converted to UTF-8 as pugixml converts it (UTF-16 and UTF-32 with or without a
// byte order mark, Latin-1 when the declaration names it).
XmlBytes gf_loadXmlBytes(const std::filesystem::path& path);
// A text in memory, as pugixml's load_string takes it.
XmlBytes gf_xmlBytesOfText(std::string_view text);

struct XmlAttribute {
  std::string_view name;
  std::string_view value; // decoded in the Decoded mode, as in the file in the Raw mode
};

// An attribute value as it stands in the file, decoded as pugixml decodes it: entities
// replaced, tabs and line ends made blanks, and cut at a NUL (&#0;).
std::string gf_decodeXmlValue(std::string_view raw);

class XmlReader {
public:
  enum class Event { Start, End, Done, Refused };
  enum class Values {
    Raw,     // attribute values as in the file; the bytes stay as they are
    Decoded, // attribute values decoded in the bytes themselves, valid while they live
  };

  XmlReader(XmlBytes& bytes, Values values);

  // The next element start or end; Done at the end of a well-formed document, Refused at
  // the first fault (status()). A self-closing element gives Start and End.
  Event next();
  // The element just started or ended.
  std::string_view name() const { return name_; }
  // The number of elements around the one just started or ended: 0 for a top-level one.
  std::size_t depth() const { return depth_; }
  // The attributes of the element just started, in file order, repeats included.
  const std::vector<XmlAttribute>& attributes() const { return attributes_; }
  pugi::xml_parse_status status() const { return status_; }

private:
  Event lf_refuse(pugi::xml_parse_status status);
  std::optional<Event> lf_tag();
  Event lf_opened(bool selfClosing);
  Event lf_startElement();
  Event lf_attributes();
  Event lf_endElement();
  bool lf_question();
  bool lf_exclamation();
  bool lf_doctypeGroup();
  bool lf_doctypeIgnore();
  bool lf_doctypePrimitive();
  bool lf_endsWith(char c, char e) const { return c == e || (c == 0 && lastChar_ == e); }

  char* s_;
  char lastChar_;
  bool decode_;
  bool sawElement_ = false;
  bool pendingEnd_ = false;
  std::optional<Event> finished_; // Done or Refused once the document has been read
  std::size_t depth_ = 0;
  pugi::xml_parse_status status_ = pugi::status_ok;
  std::string_view name_;
  std::vector<std::string_view> open_;
  std::vector<XmlAttribute> attributes_;
};
