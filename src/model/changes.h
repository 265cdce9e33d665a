// Two models kept equal but for the sequences that changed since they last
// were: a copy between them moves those sequences' records and the
// summaries only, so keeping a best model costs what the moves did, not the
// size of the model at every improvement.
#pragma once

#include <vector>

#include "model/model.h"

// The sequences whose records differ between two models since their last copy.
class sequenceChanges {
 public:
  explicit sequenceChanges(int numOfSequences);

  // Sequence seq's record (copySequenceRecord) may have changed in one of
  // the two models.
  void touch(int seq);
  // Any record may have changed: a move over many sequences, a clean-up.
  void touchAll();
  // Makes `to` equal to `from` as justCopyModel does, which it can only be
  // trusted to do when every change since the last copy was told; then
  // nothing is touched.
  void copy(const modelStruct &from, modelStruct &to);

 private:
  std::vector<int> touched_;
  std::vector<char> listed_;  // per sequence: in touched_
  bool all_ = true;
};
