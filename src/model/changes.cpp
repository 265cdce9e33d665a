// The sequences changed between two models, and the copy that follows them.
#include "model/changes.h"

sequenceChanges::sequenceChanges(int numOfSequences) : listed_(numOfSequences, 0) {
  touched_.reserve(numOfSequences);
}

void sequenceChanges::touch(int seq) {
  if (all_ || listed_[seq]) return;
  listed_[seq] = 1;
  touched_.push_back(seq);
}

void sequenceChanges::touchAll() { all_ = true; }

void sequenceChanges::copy(const modelStruct &from, modelStruct &to) {
  if (all_) {
    justCopyModel(from, to);
  } else {
    copySummaries(from, to);
    for (int seq : touched_) copySequenceRecord(from, to, seq);
  }
  for (int seq : touched_) listed_[seq] = 0;
  touched_.clear();
  all_ = false;
}
