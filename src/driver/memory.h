// The memory an analysis will hold, estimated from its input before the
// window table and the runs are built, and the memory the process may use.
#pragma once

#include <string>

#include "common/settings.h"
#include "sequence/fasta.h"

// What an analysis holds at its peak, in bytes.
struct memoryNeed {
  double program = 0;  // the program itself
  double store = 0;    // the sequences with their window table
  double tables = 0;   // the background's count tables, while they are built
  double perRun = 0;   // one run: its models and the scratch of its moves
  int runsAtOnce = 1;  // runs made at the same time (the threads)

  double total() const { return program + store + tables + perRun * runsAtOnce; }
};

// Bytes the store holds per forward base once both strands (or one), the
// usable-run lengths and the background are in place.
double storeBytesPerBase(const structForAllConstants &allCons);

// The estimate for the store X as read, with runsAtOnce runs at a time.
memoryNeed estimateMemory(const FASTA &X, const structForAllConstants &allCons, int runsAtOnce);

// The memory this process may use: the smallest of the machine's memory,
// the limit of its control group and its address-space limit; 0 when none
// of them can be read.
unsigned long long availableMemory();

// A size for people: "812.0 MiB", "23.4 GiB".
std::string memoryText(double bytes);

// The memory bound of an analysis: `given` bytes (--max-memory) or, when 0,
// what availableMemory finds; with the text its messages show.
struct memoryBound {
  unsigned long long bytes = 0;  // 0: no bound known
  std::string text;  // "the machine's 23.4 GiB of memory", "--max-memory 2G (2.0 GiB)"
  bool given = false;  // by --max-memory
};
memoryBound boundOfMemory(unsigned long long given, const std::string &givenText);

// The reader's bound for that memory: the forward bases whose store alone
// fits in it.
storeBound readerBound(const memoryBound &bound, const structForAllConstants &allCons);

// Ends the process (exit 1) with the estimate's figures when it exceeds the
// bound; `input` names the input.
void refuseBeyondMemory(const memoryNeed &need, const memoryBound &bound, const char *input);

// Gives the memory freed so far back to the system. The allocator keeps
// freed memory for reuse by the same thread, and the runs' threads allocate
// elsewhere, so without this the scans made once per analysis (the known
// motifs' shuffles) would stay in the process's resident memory under the
// runs' own.
void releaseFreedMemory();
