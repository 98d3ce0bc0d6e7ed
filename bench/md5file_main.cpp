// gh-md5file FILE: prints Util::md5file(FILE) and the name as md5sum does ("<hex>  FILE").
// The md5 benchmark runs it as a whole process beside md5sum, so both pay for starting.
#include <cstdio>
#include <exception>

#include "resources/util.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gh-md5file FILE\n");
    return 2;
  }
  try {
    std::printf("%s  %s\n", AppFramework::Util::md5file(argv[1]).c_str(), argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
