// The file a fuzz target writes each input to: an anonymous file in memory,
// named through /proc, so that no run leaves one behind (libFuzzer may end
// the process without running exit handlers).
#pragma once

#include <cstdlib>
#include <string>
#include <sys/mman.h>

inline const std::string &tempInput() {
  static const std::string path = [] {
    const int fd = memfd_create("cisprog_fuzz_input", 0);
    if (fd < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}
