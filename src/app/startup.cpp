#include "app/startup.h"

#include <clocale>
#include <exception>
#include <iostream>

#include "app/error_display.h"
#include "listing/run_listing.h"
#include "settings/batch.h"
#include "settings/command_line.h"

namespace kestrum {

int RunApplication(int argc, char** argv) {
  // Names and messages are bytes of the locale's character set.
  std::setlocale(LC_ALL, "");
  const std::vector<std::string> args = CommandLineArguments(argc, argv);
  if (args.size() < 2) {
    std::cerr << "usage: kestrum DIRECTORY/ OUTPUT.csv\n";
    return 1;
  }
  try {
    RunListing(BatchListingOptions(args[0], args[1]));
  } catch (const std::exception& e) {
    ShowErrorOnConsole(e.what(), std::cerr);
    return 1;
  }
  return 0;
}

}  // namespace kestrum
