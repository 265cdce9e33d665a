// The memory estimate of an analysis and the memory the process may use.
//
// The figures follow what the program allocates: the program itself; per
// stored position a code, the length of the usable run from it and its
// background probability; per run the model copies alive at once, each a
// site start and a window background per sequence and motif slot, the moves'
// scratch, a few doubles per position of the longest
// sequence, and the shuffled copies of the codes the motif table searches. A
// single chromosome-sized sequence is the case where a run's scratch
// outweighs the store.
#include "driver/memory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "common/fatal.h"

namespace {

// Model copies alive at once in one run (the working model, the best and
// a third at clean-up or exploration; measured at peak).
constexpr double kModelCopies = 3;

// With the discovery schedule: each chain's working and best state, the
// model the first starts from and the next start being drawn (measured at
// peak: the first round of the chains).
double modelCopies(const structForAllConstants &allCons) {
  return allCons.evidence == 1 ? 2.0 * std::max(allCons.chains, 1) + 2 : kModelCopies;
}
// The program itself: code, libraries, thread stacks in use, stdio buffers.
constexpr double kProgram = 8 << 20;
// What the allocator and the containers add to each record: the vectors of
// codes, usable runs and background, and the header string.
constexpr double kPerRecord = 160;

double storedPositionBytes() {
  return sizeof(unsigned char) + sizeof(usableRun) + sizeof(double);  // seq, noN, back
}

// The limit of this process's control group (version 2), 0 when there is
// none or it cannot be read.
unsigned long long controlGroupLimit() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    // A limit may stand on the group or on any group above it.
    unsigned long long limit = 0;
    for (std::string path = line.substr(3);; path = path.substr(0, path.rfind('/'))) {
      std::ifstream max("/sys/fs/cgroup" + path + "/memory.max");
      unsigned long long value = 0;
      if (max >> value && value > 0) limit = limit == 0 ? value : std::min(limit, value);
      if (path.empty() || path == "/") break;
    }
    return limit;
  }
  return 0;
}

}  // namespace

double storeBytesPerBase(const structForAllConstants &allCons) {
  return (allCons.rev == 1 ? 2 : 1) * storedPositionBytes();
}

memoryNeed estimateMemory(const FASTA &X, const structForAllConstants &allCons, int runsAtOnce) {
  memoryNeed need;
  double positions = 0, headers = 0, longest = 0;
  for (int i = 0; i < X.num; i++) {
    const double stored = static_cast<double>(X.seq[i].size());  // both strands when stored
    positions += stored;
    longest = std::max(longest, stored);
    headers += static_cast<double>(X.header[i].size());
  }
  need.program = kProgram;
  need.store = positions * storedPositionBytes() + headers + kPerRecord * X.num;
  // The counts of every word of 1 .. order + 1 bases.
  for (int k = 0; k <= allCons.backorder; k++) need.tables += 8.0 * (4.0 * (1 << (2 * k)));

  const double n = X.num, m = allCons.m, r = allCons.r, maxW = allCons.maxw;
  const double model = n * m * (sizeof(int) + sizeof(double))  // z, zDenom
                       + n * 2 * sizeof(int)                   // I, totMotifs
                       + m * 4 * maxW * sizeof(double)         // motif counts
                       + 2 * r * m * sizeof(double);           // VAcounts, VPcounts
  // Site weights, pair codes and the background products of the moves, the
  // last for several widths on short sequences (about 2^18 doubles).
  const double scratch = longest * 2 * sizeof(double) +
                         std::max(longest, std::min(16 * longest, 262144.0)) * sizeof(double);
  const double exact = allCons.exact == 1 ? 7 * n * sizeof(double) : 0;
  // The motif table's significance searches shuffled copies of the codes.
  const double shuffles = 2 * positions;
  need.perRun = modelCopies(allCons) * model + scratch + exact + shuffles;
  need.runsAtOnce = std::max(1, runsAtOnce);
  return need;
}

unsigned long long availableMemory() {
  unsigned long long bytes = 0;
  auto lower = [&bytes](unsigned long long limit) {
    if (limit > 0) bytes = bytes == 0 ? limit : std::min(bytes, limit);
  };
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    lower(static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize));
  lower(controlGroupLimit());
  struct rlimit space;
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) lower(space.rlim_cur);
  return bytes;
}

std::string memoryText(double bytes) {
  const char *units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  int u = 0;
  while (bytes >= 1024 && u < 4) {
    bytes /= 1024;
    u++;
  }
  char text[64];
  std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
  return text;
}

memoryBound boundOfMemory(unsigned long long given, const std::string &givenText) {
  if (given > 0)
    return {given, "--max-memory " + givenText + " (" + memoryText(static_cast<double>(given)) + ")",
            true};
  const unsigned long long machine = availableMemory();
  return {machine, "the machine's " + memoryText(static_cast<double>(machine)) + " of memory",
          false};
}

storeBound readerBound(const memoryBound &bound, const structForAllConstants &allCons) {
  storeBound reader;
  if (bound.bytes == 0) return reader;
  reader.maxBases =
      static_cast<long long>(static_cast<double>(bound.bytes) / storeBytesPerBase(allCons));
  reader.memory = bound.text + (bound.given ? "" : " (--max-memory sets the bound)");
  return reader;
}

void refuseBeyondMemory(const memoryNeed &need, const memoryBound &bound, const char *input) {
  if (bound.bytes == 0 || need.total() <= static_cast<double>(bound.bytes)) return;
  fatalMessage(stderr,
               "%s needs about %s for this analysis, more than %s: the program %s, the "
               "sequences %s, each run %s, %d at once. Fewer threads (-n) or motif slots (-m) "
               "need less%s.\n",
               input, memoryText(need.total()).c_str(), bound.text.c_str(),
               memoryText(need.program).c_str(), memoryText(need.store + need.tables).c_str(), memoryText(need.perRun).c_str(),
               need.runsAtOnce, bound.given ? "" : "; --max-memory sets the bound");
}

void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}
