#include "core/foreign_xml.h"

#include "core/file_reader.h"

#include <memory>

namespace {

// The parser's own detection would take a document that declares ISO-8859-1 as Latin-1
// and any other as UTF-8: an ANSI document declaring UTF-8 would keep bytes that look like
// UTF-8 and are not.
pugi::xml_encoding lf_parserEncoding(TextEncoding encoding) {
  switch (encoding) {
  case TextEncoding::Unicode:
    return pugi::encoding_utf16_le;
  case TextEncoding::UnicodeBigEndian:
    return pugi::encoding_utf16_be;
  default:
    return pugi::encoding_utf8; // an ANSI document's bytes go through unchanged
  }
}

} // namespace

ForeignXml gf_loadForeignXml(pugi::xml_document& document, const std::filesystem::path& file) {
  ForeignXml loaded;
  FileReader in(file);
  if (!in.isOpen()) {
    loaded.result.status = pugi::status_file_not_found;
    return loaded;
  }
  const auto size = static_cast<std::size_t>(in.size());
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  const auto got = in.read(bytes.get(), size);
  if (!got || *got != size) {
    loaded.result.status = pugi::status_io_error;
    return loaded;
  }
  const auto encoding = gf_detectTextEncodingOfBytes(std::string_view(bytes.get(), size));
  loaded.encoding = encoding == TextEncoding::NoneFound ? TextEncoding::Utf8WithoutBom : encoding;
  loaded.result = document.load_buffer(bytes.get(), size, pugi::parse_default, lf_parserEncoding(encoding));
  return loaded;
}
