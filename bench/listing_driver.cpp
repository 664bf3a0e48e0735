// Runs one unattended listing the way a stored configuration would ask for it:
// every kind of entry, every column, descending. The program itself uses
// default columns until settings exist, so the benchmark drives the engine
// directly.
//
// usage: listing_driver ROOT/ OUT.csv
#include <clocale>
#include <exception>
#include <iostream>

#include "listing/options.h"
#include "listing/run_listing.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: listing_driver ROOT/ OUT.csv\n";
    return 2;
  }
  // As the program does: names are bytes of the locale's character set.
  std::setlocale(LC_ALL, "");
  using namespace kestrum;
  try {
    RunListing(TListingOptions{argv[1], argv[2], sfHide | sfSystem | sfDir | sfReadOnly, ocAll, true});
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
