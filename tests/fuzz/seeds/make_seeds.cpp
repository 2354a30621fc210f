// make_seeds FOLDER: the seed inputs of the fuzzers, one folder per fuzzer, made by the
// program's own writers, the stand-in installation and the repository's data, and the
// fixed files the fuzzers read beside their inputs (FOLDER/data).
#include "airports/airport_file.h"
#include "core/files.h"
#include "core/refdata/stream_cipher.h"
#include "core/settings/file_names.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"
#include "core/text.h"
#include "flightgear_parking.h"
#include "installation.h"
#include "liveries/folder_walk.h"
#include "liveries/scanned_liveries.h"
#include "p3d_install.h"
#include "recording.h"
#include "support/sim_messages.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <map>
#include <pugixml.hpp>
#include <sodium.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path sourceFolder = HVM_SOURCE_DIR;
constexpr std::string_view separator = "\n--8<--\n";

std::string lf_read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + gf_pathText(file));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void lf_write(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + gf_pathText(file));
}

std::string lf_join(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

// A seed that names a file of the scratch folder names it at one place on every machine:
// the same commit seeds its fuzzers alike wherever it is built.
std::string lf_placeFree(std::string text, const fs::path& scratch) {
  const auto place = scratch.string();
  const std::string fixed = "/scratch";
  for (auto at = text.find(place); at != std::string::npos; at = text.find(place, at + fixed.size()))
    text.replace(at, place.size(), fixed);
  return text;
}

// The cipher's header is drawn from a fixed seed here, so that the enciphered seeds are the
// same from build to build; the program itself draws it at random.
void lf_fixedRandomBytes(void* const buffer, const size_t size) {
  static std::uint64_t count = 0;
  unsigned char seed[randombytes_SEEDBYTES] = {};
  std::memcpy(seed, &++count, sizeof count);
  randombytes_buf_deterministic(buffer, size, seed);
}

std::uint32_t lf_fixedRandom() {
  std::uint32_t value = 0;
  lf_fixedRandomBytes(&value, sizeof value);
  return value;
}

const char* lf_fixedRandomName() { return "make_seeds"; }

randombytes_implementation fixedRandomBytes{lf_fixedRandomName,  lf_fixedRandom, nullptr, nullptr,
                                            lf_fixedRandomBytes, nullptr};

// Files the settings loader, its saves and its version update write.
void lf_settingsSeeds(const fs::path& seeds, const fs::path& scratch) {
  const auto folder = scratch / "settings";
  fs::create_directories(folder);
  gf_setSettingsFolder(folder);
  gf_loadParameters();
  lf_write(seeds / "new", lf_read(gf_settingsFilePath()));
  // A file of an older version holding the settings the update converts.
  PROGRAM_VERSION.set("11.0.1");
  gf_saveStringParameter(PROGRAM_VERSION);
  LATERAL_RANGE.set(65);
  gf_saveIntParameter(LATERAL_RANGE);
  MAX_LIVE.set(60);
  gf_saveIntParameter(MAX_LIVE);
  gf_setStringParameter(lfolder3, "");
  gf_setStringParameter(afolder1, "D:\\Scenery\\EDDF");
  lf_write(seeds / "older", lf_read(gf_settingsFilePath()));
  // The same file with entries that lost their value attribute: the new setting the update
  // carries an old one over to, and a scan the update asks for.
  pugi::xml_document damaged;
  if (!damaged.load_file(gf_settingsFilePath().c_str())) throw std::runtime_error("cannot read the settings file");
  for (const char* name : {"RANGE", "SCAN_LIVERIES"})
    damaged.child("parameters").find_child_by_attribute("parameter", "name", name).remove_attribute("value");
  std::ostringstream damagedText;
  damaged.save(damagedText);
  lf_write(seeds / "older_without_values", damagedText.str());
  // The same file with an old setting twice over, each time with another value.
  pugi::xml_document doubled;
  if (!doubled.load_file(gf_settingsFilePath().c_str())) throw std::runtime_error("cannot read the settings file");
  auto again = doubled.child("parameters").append_child("parameter");
  again.append_attribute("name") = "LATERAL_RANGE";
  again.append_attribute("value") = "12";
  std::ostringstream doubledText;
  doubled.save(doubledText);
  lf_write(seeds / "older_doubled", doubledText.str());
  // The running version written otherwise, which reads as itself.
  PROGRAM_VERSION.set("11-0-3");
  gf_saveStringParameter(PROGRAM_VERSION);
  lf_write(seeds / "running_written_otherwise", lf_read(gf_settingsFilePath()));
  gf_setSettingsFolder({});
}

// The aircraft.cfg and sim.cfg files of an installation; the first byte chooses the section
// reader's variant (bit 0 the IVAO library's) and the file's name (bit 1 sim.cfg), as the
// file had them.
void lf_cfgSeeds(const fs::path& seeds, const fs::path& root, std::string_view prefix) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto name = gf_toUpper(gf_pathText(entry.path().filename()));
    if (!entry.is_regular_file() || (name != "AIRCRAFT.CFG" && name != "SIM.CFG") || entry.file_size() >= 16384)
      continue;
    const auto variant = (gf_isIvaoLibraryFile(entry.path()) ? 1 : 0) | (name == "SIM.CFG" ? 2 : 0);
    lf_write(seeds / "cfg_file" / fmt::format("{}{:03}", prefix, count++),
             std::string(1, static_cast<char>(variant)) + lf_read(entry.path()));
  }
}

void lf_liveriesSeeds(const fs::path& seeds, const fs::path& data, const fs::path& scratch) {
  p3dinstall::Options options;
  options.root = scratch / "p3d";
  options.aircraftFiles = 6;
  options.sectionsPerFile = 3;
  options.hostile = false;
  // The airlines and types of the shared recordings, so that live traffic finds liveries
  // for the aircraft of the traffic fuzzer's seeds.
  options.recordingsFleet = true;
  const auto manifest = p3dinstall::gf_writeInstallation(options);
  lf_cfgSeeds(seeds, options.root, "ordinary");
  // The unusual cases too: keys, encodings, duplicates and the IVAO library.
  auto unusual = options;
  unusual.root = scratch / "p3d-unusual";
  unusual.aircraftFiles = 1;
  unusual.hostile = true;
  p3dinstall::gf_writeInstallation(unusual);
  lf_cfgSeeds(seeds, unusual.root, "unusual");

  // The fuzzer keeps the package named by add-ons.cfg in the folder Package beside it.
  std::string addOns;
  std::istringstream lines(lf_read(manifest.addOnsCfg));
  for (std::string line; std::getline(lines, line);)
    addOns +=
        (line.rfind("Path=", 0) == 0 || line.rfind("PATH=", 0) == 0 ? std::string("Path=Package\r") : line) + "\n";
  std::string addOnXml;
  for (const auto& entry : fs::recursive_directory_iterator(options.root))
    if (addOnXml.empty() && entry.path().filename() == "add-on.xml") addOnXml = lf_read(entry.path());
  lf_write(seeds / "addon_records" / "installation",
           lf_placeFree(lf_join({addOns, addOnXml, lf_read(manifest.simObjectsCfg)}), scratch));

  // The scanned liveries as the scan writes them, with the titles of the program's
  // registration codes among them.
  ScannedLiveryList.clear();
  for (const auto& l : manifest.liveries) ScannedLiveryList.push_back({l.airl, l.type, l.title, l.atcid, 0, l.cargo});
  pugi::xml_document regcodes;
  if (!regcodes.load_file((sourceFolder / "data" / "AIG-regcodes.xml").c_str()))
    throw std::runtime_error("cannot read AIG-regcodes.xml");
  for (const auto livery : regcodes.child("AIG-regcodes").children("livery"))
    ScannedLiveryList.push_back({"AAL", "A321", livery.attribute("title").value(), "", 0, false});
  ScannedLiveryList.sort(gf_liveryLess);
  fs::create_directories(outputFolder);
  if (!gf_writeScannedLiveries()) throw std::runtime_error("cannot write the scanned liveries");
  const auto scanned = lf_read(liveriesScannedFile);
  lf_write(seeds / "scanned_liveries" / "installation", scanned);
  lf_write(data / "LiveriesScanned.xml", scanned);

  // The user's registration codes of the same liveries: one registration, several, a
  // special one and a title not to use.
  std::string mine;
  std::string more;
  for (const auto& l : manifest.liveries) {
    if (!l.atcid.empty())
      mine += fmt::format("{};{}\n", l.title, l.atcid);
    else if (more.size() < 400)
      more += fmt::format("{};N1{}HV,N2{}HV;#\n", l.title, more.size() % 10, more.size() % 7);
  }
  if (!manifest.liveries.empty()) more += manifest.liveries.front().title + "\n";
  lf_write(seeds / "regcodes" / "program_and_user",
           lf_join({lf_read(sourceFolder / "data" / "AIG-regcodes.xml"), mine, more}));
}

void lf_referenceSeeds(const fs::path& seeds, const fs::path& data, const fs::path& scratch) {
  const auto plain = lf_read(sourceFolder / "data" / "dbase.xml");
  lf_write(seeds / "reference_data" / "plain", std::string(1, '\0') + plain);
  for (const char* name : {"dbase", "AIG-regcodes"}) {
    const auto enciphered = data / fmt::format("{}.enc", name);
    gf_streamEncrypt(sourceFolder / "data" / fmt::format("{}.xml", name), enciphered);
  }
  lf_write(seeds / "reference_data" / "enciphered", std::string(1, '\1') + lf_read(data / "dbase.enc"));
  (void)scratch;
}

// The first airports of the world's airports file, as a file of their own.
void lf_airportSeeds(const fs::path& seeds) {
  pugi::xml_document all;
  if (!all.load_file((sourceFolder / "input" / "airports_p3d.xml").c_str()))
    throw std::runtime_error("cannot read airports_p3d.xml");
  pugi::xml_document some;
  for (const auto top : all.children()) {
    if (top.type() != pugi::node_element) {
      some.append_copy(top);
      continue;
    }
    auto copy = some.append_child(top.name());
    for (const auto attribute : top.attributes()) copy.append_copy(attribute);
    int count = 0;
    for (const auto child : top.children()) {
      const std::string code = child.attribute("code").value();
      const bool named = code == "EHAM" || code == "KLAX" || code == "EDDF" || code == "EGLL" || code == "KSFO";
      if (++count > 40 && !named) continue;
      copy.append_copy(child);
    }
  }
  std::ostringstream text;
  some.save(text);
  lf_write(seeds / "airports_file" / "slice", text.str());

  lf_write(seeds / "park_airports" / "user", "EHAM\nKLAX,B3\n\nEDDF, V155 \nKLAX\nEGLL,A,B\nXXXX\n");
  lf_write(seeds / "link_file" / "thirdparty",
           lf_join({"airports\\my_thirdparty2024\\EHAM.xml   \nsecond line\n", "Aerosoft"}));
  lf_write(seeds / "link_file" / "archive", lf_join({"archive/thirdparty/Fly%20Tampa/EHAM.xml\n", "FlyTampa"}));
  lf_write(seeds / "link_file" / "orbx", lf_join({"airports/my_ORBX/EHAM.xml.xml", "ORBX"}));
}

void lf_replySeeds(const fs::path& seeds) {
  lf_write(seeds / "version_reply" / "level2", std::string(1, '\x05') + R"({"level":2,"version":"9.0.1"})");
  lf_write(seeds / "version_reply" / "level1", std::string(1, '\x01') + R"({"level":1,"version":"8.0.30"})" + "\r\n");
  lf_write(seeds / "version_reply" / "text", std::string(1, '\x02') + "RealTraffic ready\r\n");
}

// A session as the simulator sends it, written by the link tests' message builder; the
// first byte chooses the fuzzer's read size.
void lf_simulatorSeeds(const fs::path& seeds) {
  namespace msg = sim_messages;
  const std::vector<msg::Bytes> session = {
      msg::openReply("Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v5", 5, 4, 9, 28482),
      msg::event(201, 1),
      msg::frame(60.0f),
      msg::objectEvent(202, 1003),
      msg::objectData(111, 1003, 410, msg::identityBlock(0.0, 125.0, 1, "N123HV", "Boeing 737-800 Paint1")),
      msg::objectData(109, 1, 403, msg::userStateBlock(33.9425, -118.408, 125.0, 0.0, 0.0, 3600, 32, 2024)),
      msg::objectData(108, 1, 409, msg::Block().i64(1)),
      msg::fileEvent(206, "Flights\\Other\\KLAX.fxml"),
      msg::exception(7, 12, 1),
      msg::objectEvent(203, 1003),
      msg::event(201, 0),
      msg::quit()};
  std::string bytes(1, '\x03');
  for (const auto& message : session) {
    bytes.append(message.begin(), message.end());
    bytes.append(4, '\0'); // a zero word between messages
  }
  lf_write(seeds / "simconnect_stream" / "session", bytes);
}

// The scenery library and the add-on list of the stand-in installation, written by the
// scenery writer.
void lf_scenerySeeds(const fs::path& seeds, const fs::path& scratch) {
  const bglwriter::InstallationScenery where{scratch / "sim", scratch / "config",
                                             sourceFolder / "tests" / "data" / "stands"};
  bglwriter::writeInstallationScenery(where);
  lf_write(seeds / "scenery_lists" / "installation",
           lf_placeFree(lf_join({lf_read(where.configFolder / "scenery.cfg"),
                                 lf_read(where.configFolder / "scenery_add-ons.xml")}),
                        scratch));
}

// The shared recordings as the stand-in RealTraffic sends them: the traffic lines in
// RealTraffic's long layout and the weather datagrams. Of each, the weather and the lines of
// the few aircraft reported most often in its first minutes, so that live traffic has
// several reports of each to fly them by.
void lf_trafficSeeds(const fs::path& seeds) {
  const auto hexidOf = [](const std::string& text) {
    const auto first = text.find(',');
    return first == std::string::npos ? std::string() : text.substr(first + 1, text.find(',', first + 1) - first - 1);
  };
  for (const char* name : {"KLAX_20210125_Test.csv", "KLAX_20200617_2152.csv"}) {
    const auto schedule = rtstandin::readSchedule(gf_pathText(sourceFolder / "tests" / "data" / "realtraffic" / name));
    std::map<std::string, std::size_t> reports;
    for (const auto& datagram : schedule.datagrams)
      if (datagram.kind == rtstandin::DatagramKind::Traffic && datagram.offsetSeconds < 300)
        ++reports[hexidOf(datagram.text)];
    std::vector<std::pair<std::size_t, std::string>> often;
    for (const auto& [hexid, count] : reports) often.emplace_back(count, hexid);
    std::sort(often.rbegin(), often.rend());
    often.resize(std::min<std::size_t>(often.size(), 4));
    std::string stream;
    std::size_t lines = 0;
    for (const auto& datagram : schedule.datagrams) {
      auto text = datagram.text;
      if (datagram.kind == rtstandin::DatagramKind::Traffic) {
        const auto hexid = hexidOf(text);
        if (std::none_of(often.begin(), often.end(), [&](const auto& o) { return o.second == hexid; })) continue;
        if (datagram.reportTime)
          if (const auto converted = rtstandin::convertShortLine(text, *datagram.reportTime)) text = *converted;
      }
      stream += text + "\n";
      if (++lines == 48) break;
    }
    lf_write(seeds / "traffic_stream" / fs::path(name).stem(), stream);
  }
}

// A learned file as the program's own writer writes it.
std::string lf_learnedText(const AirportFileData& learned, const fs::path& scratch) {
  const auto file = scratch / "learned.xml";
  if (!gf_writeAirportFile(learned, file, AirportFileMode::Learned))
    throw std::runtime_error("cannot write a learned file");
  return lf_read(file);
}

// KLAX's stock file as the stand-in archive makes it from the real parking positions, and
// a learned file written by the program's own writer with options on a few of its stands:
// aircraft of the scanned liveries, some of them parked at the fuzzers' time of the week
// (Wednesday 10:00, day 3 half-hour 20) and some on other days; once more with the settings
// that take the whole week and make up occupants for stands without options.
void lf_standSeeds(const fs::path& seeds, const fs::path& data, const fs::path& scratch) {
  auto stands = archive_standin::standsFromParkingList(sourceFolder / "tests" / "data" / "stands" / "KLAX.parking.xml",
                                                       {"KLAX", "Los Angeles Intl", 125});
  const auto stock = lf_read(archive_standin::writeStockFile(stands, scratch / "stock"));
  lf_write(data / "KLAX.xml", stock);

  std::vector<LiveryData> fleet;
  for (const auto& livery : ScannedLiveryList)
    if (!livery.atcid.empty() && std::none_of(fleet.begin(), fleet.end(), [&](const LiveryData& l) {
          return l.airl == livery.airl && l.type == livery.type;
        }))
      fleet.push_back(livery);
  if (fleet.empty()) throw std::runtime_error("no scanned livery with a registration");
  AirportFileData learned = stands;
  learned.stands.resize(std::min<std::size_t>(learned.stands.size(), 6));
  for (std::size_t i = 0; i < learned.stands.size(); ++i) {
    const auto& livery = fleet[i % fleet.size()];
    StandOptionData option;
    option.airline = livery.airl;
    option.type = livery.type;
    option.registration = livery.atcid;
    option.callsign = fmt::format("{}{}", livery.airl, 101 + i);
    option.hours = std::uint64_t{0xF} << (16 + 2 * i);
    option.day = i % 2 == 0 ? 3 : static_cast<std::int32_t>(i % 7 + 1);
    option.number = 1;
    learned.stands[i].options.push_back(option);
  }
  learned.stands.back().manual = true;
  const auto learnedText = lf_learnedText(learned, scratch);
  learned.settings = {{"WEEK", "true"}, {"PARK_FAKE", "true"}};
  const auto wholeWeekText = lf_learnedText(learned, scratch);
  // The stand file fuzzer's input holds both files.
  lf_write(seeds / "stand_file" / "stock_and_learned", lf_join({stock, learnedText}));
  lf_write(seeds / "stand_file" / "stock_and_learned_whole_week", lf_join({stock, wholeWeekText}));
  lf_write(seeds / "learned_file" / "learned", learnedText);
  lf_write(seeds / "learned_file" / "learned_whole_week", wholeWeekText);
  // One as a user edits it by hand: another declaration, comments, a DOCTYPE, both quotes,
  // entities, CDATA, line ends and tabs in values.
  const auto metaEnd = learnedText.find("</meta>");
  if (metaEnd == std::string::npos) throw std::runtime_error("a learned file without its meta block");
  const auto byHand =
      "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<!DOCTYPE x [<!ENTITY e 'v'>]>\r\n<!-- edited -->" +
      learnedText.substr(learnedText.find("<meta>"), metaEnd + 7 - learnedText.find("<meta>")) +
      "\r\n<parameters><parameter name='airport_name' value='Los Angeles Intl'/>"
      "<parameter name=\"MAX_FIT\" value=\" 0x10\"/></parameters>\r\n<parkpositions><![CDATA[ ]]>"
      "<parkpos id='" +
      learned.stands.front().name +
      "' radius_change='y' radius='2&#48;.5'>"
      "<opt reg='N&#x39;01AA' airl=\"A&amp;L\" type='B738' day='2' hh='1,2&#44;3' cs='AAL1:AAL2\t'/>"
      "<?pi?><opt reg=\"F-\xc9T\" airl='AF&lt;' type='A320' soft='1' day='3' hh='4\r\n'/></parkpos>"
      "<parkpos id='NEW' manual='true' latitude='33.94' longitude='-118.4' radius='20'/></parkpositions>\r\n";
  lf_write(seeds / "learned_file" / "learned_by_hand", byHand);
  lf_write(seeds / "stand_file" / "stock_and_learned_by_hand", lf_join({stock, byHand}));
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds FOLDER\n";
    return 2;
  }
  if (randombytes_set_implementation(&fixedRandomBytes) != 0) {
    std::cerr << "make_seeds: cannot fix the random bytes\n";
    return 1;
  }
  try {
    const fs::path out = fs::absolute(argv[1]);
    const auto seeds = out;
    const auto data = out / "data";
    const auto scratch = out / "scratch";
    fs::remove_all(out);
    fs::create_directories(scratch);
    fs::create_directories(data);
    fs::current_path(scratch);

    lf_settingsSeeds(seeds / "settings_file", scratch);
    lf_referenceSeeds(seeds, data, scratch);
    lf_liveriesSeeds(seeds, data, scratch);
    lf_airportSeeds(seeds);
    // The world's airports, which the fuzzers of live traffic and of the park airports read.
    fs::copy_file(sourceFolder / "input" / airportsFileName, data / airportsFileName);
    lf_replySeeds(seeds);
    lf_simulatorSeeds(seeds);
    lf_scenerySeeds(seeds, scratch);
    lf_trafficSeeds(seeds);
    lf_standSeeds(seeds, data, scratch);

    fs::current_path(out);
    fs::remove_all(scratch);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_seeds: " << e.what() << '\n';
    return 1;
  }
}
