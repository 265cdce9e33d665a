// The record of what a model's edits changed, and the copies between models:
// whole, or following those changes.
#include "model/changes.h"

#include <algorithm>
#include <atomic>

#include "common/fatal.h"
#include "model/bookkeeping.h"
#include "model/model.h"

sequenceChanges::sequenceChanges(int numOfSequences) : listed_(numOfSequences, 0) {
  touched_.reserve(numOfSequences);
}

sequenceChanges::sequenceChanges(const sequenceChanges &other)
    : listed_(other.listed_.size(), 0) {
  touched_.reserve(other.listed_.size());
}

sequenceChanges &sequenceChanges::operator=(const sequenceChanges &other) {
  if (this == &other) return *this;
  listed_.assign(other.listed_.size(), 0);
  touched_.clear();
  touched_.reserve(other.listed_.size());
  all_ = true;
  mark_ = 0;
  return *this;
}

void sequenceChanges::clear(std::uint64_t mark) {
  for (int seq : touched_) listed_[seq] = 0;
  touched_.clear();
  all_ = false;
  mark_ = mark;
}

void copySummaries(const modelStruct &from, modelStruct &to) {
  to.totDenom = from.totDenom;
  to.minW = from.minW;
  to.maxW = from.maxW;
  std::copy(from.gammaCounts.begin(), from.gammaCounts.end(), to.gammaCounts.begin());
  to.VAcounts.copyFrom(from.VAcounts);
  to.VPcounts.copyFrom(from.VPcounts);
  // Columns past a motif's width are never read before they are recounted.
  for (int k = 0; k < from.numOfMotifs; k++) {
    const countStruct &src = from.motifs[k];
    countStruct &dst = to.motifs[k];
    dst.w = src.w;
    for (int b = 0; b < 4; b++) std::copy(src.counts[b], src.counts[b] + src.w, dst.counts[b]);
    dst.total = src.total;
    to.partZ[k] = from.partZ[k];
  }
}

void copySequenceRecord(const modelStruct &from, modelStruct &to, int seq) {
  const int m = from.numOfMotifs;
  std::copy(from.z[seq], from.z[seq] + m, to.z[seq]);
  std::copy(from.zDenom[seq], from.zDenom[seq] + m, to.zDenom[seq]);
  to.totMotifs[seq] = from.totMotifs[seq];
  to.I[seq] = from.I[seq];
}

namespace {

// Every pair of models made equal gets a mark of its own.
std::atomic<std::uint64_t> lastMark{0};

void markEqual(const modelStruct &from, modelStruct &to) {
  const std::uint64_t mark = lastMark.fetch_add(1, std::memory_order_relaxed) + 1;
  // The source's record of changes starts again too: it is now equal to
  // `to`, and to no model it was equal to before.
  from.changes.clear(mark);
  to.changes.clear(mark);
}

// A copy that followed the changes must leave every record as a whole copy
// would: checked in a build that validates its edits.
void validateCopy(const modelStruct &from, const modelStruct &to) {
#ifdef CISPROG_VALIDATE_EDITS
  if (from.z == to.z && from.zDenom == to.zDenom && from.totMotifs == to.totMotifs &&
      from.I == to.I)
    return;
  fatalMessage(stderr, "A copy that followed the edits missed a changed sequence.\n");
#else
  (void)from;
  (void)to;
#endif
}

}  // namespace

void justCopyModel(const modelStruct &from, modelStruct &to) {
  copySummaries(from, to);
  to.z.copyFrom(from.z);
  to.zDenom.copyFrom(from.zDenom);
  std::copy(from.totMotifs.begin(), from.totMotifs.end(), to.totMotifs.begin());
  std::copy(from.I.begin(), from.I.end(), to.I.begin());
  markEqual(from, to);
}

void copyModelEdits(const modelStruct &from, modelStruct &to) {
  const sequenceChanges &a = from.changes, &b = to.changes;
  if (a.mark() == 0 || a.mark() != b.mark() || a.all() || b.all()) {
    justCopyModel(from, to);
    return;
  }
  copySummaries(from, to);
  for (int seq : a.touched()) copySequenceRecord(from, to, seq);
  for (int seq : b.touched()) copySequenceRecord(from, to, seq);
  validateCopy(from, to);
  markEqual(from, to);
}
