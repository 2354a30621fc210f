#pragma once
// Park airport files for the benchmarks: a park file of its stands in my_thirdparty and
// its learned file, each learned stand with its share of the options, laid out as a hostile
// file may lay them. The working folder must hold the program's folders.
#include "core/settings/file_names.h"

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <random>
#include <string>

namespace bench_files {

constexpr const char* meta = R"(<meta><info name="author" value="Hivemoor"/><info name="version" value="11.0.3"/>)"
                             R"(<info name="date" value="Dec 08, 2026"/></meta>)";

enum class Layout {
  Spread,  // over about 2 km
  Stacked, // all on one spot
  OneHuge, // spread, and the first stand 1 km in radius, as large as a file may make it
  Tiny,    // spread, every radius far below a millimetre
  Pole,    // spread, and the first stand at the north pole
};

// A park file of CODE in my_thirdparty (publisher P) and its learned file, each learned
// stand with its share of the options.
inline void writeAirport(const std::string& code, int stands, int options, Layout layout) {
  const bool stacked = layout == Layout::Stacked;
  std::mt19937 engine(7);
  std::uniform_real_distribution<double> offset(-0.01, 0.01);
  std::uniform_real_distribution<double> radius(10.0, 40.0);
  std::ofstream park(myThirdpartyFolder / (code + ".xml"));
  park << "<?xml version=\"1.0\"?>\n"
       << meta << "\n<parameters>\n"
       << "<parameter name=\"altitude\" value=\"125\"/><parameter name=\"publisher\" value=\"P\"/>\n"
       << "<parameter name=\"airport_name\" value=\"Bench\"/></parameters>\n<parkpositions>\n";
  for (int k = 0; k < stands; ++k)
    park << fmt::format(R"(<parkpos id="S{}" latitude="{:.6f}" longitude="{:.6f}" heading="90" radius="{}"/>)", k,
                        layout == Layout::Pole && k == 0 ? 90.0 : 33.94 + (stacked ? 0.0 : offset(engine)),
                        -118.40 + (stacked ? 0.0 : offset(engine)),
                        layout == Layout::OneHuge && k == 0 ? 1000.0
                        : layout == Layout::Tiny            ? 1e-300
                                                            : radius(engine))
         << '\n';
  park << "</parkpositions>\n";
  std::ofstream learned(learnedThirdpartyFolder / "P" / (code + ".xml"));
  learned << "<?xml version=\"1.0\"?>\n"
          << meta << "\n<parameters>\n"
          << "<parameter name=\"airport_name\" value=\"Bench\"/><parameter name=\"MAX_FIT\" value=\"20\"/>\n"
          << "</parameters>\n<parkpositions>\n";
  const int perStand = options / stands;
  for (int k = 0; k < stands; ++k) {
    learned << fmt::format("<parkpos id=\"S{}\">\n", k);
    for (int o = 0; o < perStand; ++o)
      learned << fmt::format(R"(<opt reg="N{}{}" airl="UAL" type="B738" day="{}" hh="{},{}" cs="UAL{}"/>)", k, o,
                             o % 7 + 1, o % 47, o % 47 + 1, o)
              << '\n';
    learned << "</parkpos>\n";
  }
  learned << "</parkpositions>\n";
}

} // namespace bench_files
