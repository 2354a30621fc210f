#pragma once
// The airport stand file: one XML format for the park airport files (stock files of the
// archive, files of scenery publishers or of the user, files the add-on airport scan
// generates) and for the learned files, which hold what the program learned at an airport
// on top of its park airport file.
//
//   <meta> ... </meta>                          provenance (author, date, version, ...)
//   <parameters> <parameter name=".." value=".."/> ... </parameters>
//   <parkpositions>
//     <parkpos id="A1" latitude="52.300000" longitude="4.760000" heading="90.0" radius="27.8"
//              cargo="false" ramp="false">
//       <opt reg="PH-BXA" day="3" hh="14,15,16" cs="KLM123:KLM124"/>
//     </parkpos>
//   </parkpositions>
#include "airports/bgl_records.h"
#include "airports/stand_file_reader.h"
#include "airports/stands.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct AirportFileData {
  std::string code; // names the file; not written into it
  std::string airport_name;
  std::string BGLpath; // the scenery file the stands came from
  std::string publisher;
  std::int32_t Qf_real = 0;
  std::int32_t Qf_soft = 0;
  std::int32_t altitude = 0; // feet
  std::vector<StandData> stands;
  // A handmade learned file replaces the park airport file's stands: it carries every stand
  // in full with all its options, the altitude and the quality factors.
  bool handmade = false;
  // `parkpos` elements of a learned file that matched no stand or that no stand could take
  // when it was read, as XML texts: written back as they were, so that nothing learned is
  // lost (learned mode).
  std::vector<std::string> keptParkpos;
  // `opt` elements of a learned file in a form the stands cannot take (KeptOptions), written
  // back into their stand's `parkpos` after its options.
  std::unordered_map<std::string, std::vector<std::string>> keptOptions;
  // The attributes of a learned file's `parkpositions`, written back on its own (learned mode).
  AttributeList parkpositionsAttributes;
  // The per-airport settings of a learned file, name and value, as they stood when the data
  // was taken (gf_learnedFileSettings): a file written later, on another thread or after
  // the airport was left, still carries the airport's own (learned mode).
  std::vector<std::pair<std::string, std::string>> settings;
};

enum class AirportFileMode : std::int32_t {
  Learned = 0,   // options, changed and manual stands, the per-airport settings
  Generated = 1, // a park airport file from the scenery: every stand in full, no options
};

// Each 0..100, or -1 when absent or when there are no options at all.
struct QualityFactors {
  std::int32_t Qf_real = -1;
  std::int32_t Qf_soft = -1;
  bool operator==(const QualityFactors&) const = default;
};

// The per-airport settings a learned file carries, with their values now.
std::vector<std::pair<std::string, std::string>> gf_learnedFileSettings();

// Writes the whole file beside the path and then replaces it, so a failed or interrupted
// save leaves the old file whole. Logs nothing; false when it was not saved.
bool gf_writeAirportFile(const AirportFileData& data, const std::filesystem::path& path, AirportFileMode mode);
// The text gf_writeAirportFile writes; none when its meta block or header cannot be made.
std::optional<std::string> gf_airportFileText(const AirportFileData& data, AirportFileMode mode);
// The document whose text gf_airportFileText makes of a learned file, into an empty
// document; false when its meta block or header cannot be made.
bool gf_makeLearnedFileDocument(pugi::xml_document& document, const AirportFileData& data);
// Whether a kept stand's text is of a manual stand: the learned file lays those out after
// the data's stands, the other kept stands before them.
bool gf_keptManual(const std::string& text);
// The generated file of the scenery's stands with the header of `data`, whose own stands are
// not looked at: the file gf_writeAirportFile writes of those stands as stand records, made
// without them.
bool gf_writeGeneratedAirportFile(const AirportFileData& data, std::span<const BglStand> stands,
                                  const std::filesystem::path& path);

OptionKey gf_readOptionKey(pugi::xml_node opt);
// Appends one `opt` element to the options as an option numbered `number`; false, with
// nothing appended, when its day is not 1..7. With `unknown`, the element is a learned
// file's, which is written again: also false when the option would not hold the element
// whole: its day 1..7 and its half-hours 0..47 in digits (day="0", hh="20-23" would lose
// part of themselves on their way back into the file); and the attributes the format does
// not have go into `unknown`.
bool gf_appendOption(std::vector<StandOptionData>& options, pugi::xml_node opt, std::int32_t number, std::int32_t base,
                     AttributeList* unknown);
// The attributes of a `parkpos` or `opt` element that the format does not have, in file
// order; every attribute of another element.
AttributeList gf_unknownAttributes(pugi::xml_node element);
// An element as the format has it, as XML text: its attributes and, of a `parkpos`, its
// `opt` children with theirs.
std::string gf_elementText(pugi::xml_node element);
// Reads one `parkpos` element (its id already read and checked) with its `opt` children
// into a stand appended to the list; the options get `base`. An element without a
// position is skipped silently; one whose position, radius or heading is out of range, or
// an option whose day is not 1..7, is logged and skipped. With `kept`, the element is a
// learned file's, which is written again: an option that does not read whole is logged and
// kept there as its text instead, and the attributes the format does not have stay with
// the stand and its options. True when a stand was added.
bool gf_readParkpos(pugi::xml_node parkpos, const std::string& name, std::int32_t base, StandList& stands,
                    std::vector<std::string>* kept = nullptr);

// Header values of a loaded stand file by name (/parameters/parameter[@name='..'] and its
// `value`); none when the file has no such entry. An entry without a value reads as false,
// 0 or the empty text; an integer is clamped to the int32 range.
std::optional<bool> gf_getBoolParameter(const pugi::xml_document& document, std::string_view name);
std::optional<std::int32_t> gf_getIntParameter(const pugi::xml_document& document, std::string_view name);
std::optional<std::string> gf_getStringParameter(const pugi::xml_document& document, std::string_view name);

// The quality factors for the window and the log: two blanks when both are negative,
// "real/soft" while the real factor is below 45, else the real factor alone.
std::string gf_formatQualityFactors(const QualityFactors& quality);
