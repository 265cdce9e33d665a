// What a model's edits changed since the model was last made equal to
// another: a copy between the two then moves those sequences' records and
// the summaries only, so keeping a best model costs what the edits did, not
// the size of the model at every improvement.
#pragma once

#include <cstdint>
#include <vector>

// The sequences whose records (z, zDenom, totMotifs, I) a model's edits
// changed since it was last made equal to another model (by justCopyModel or
// copyModelEdits), and which model that was. The edits keep it; a copy
// between two models reads it to move only what differs.
class sequenceChanges {
 public:
  sequenceChanges() = default;
  explicit sequenceChanges(int numOfSequences);
  // A copy of a model is made equal to no other: every record may differ.
  sequenceChanges(const sequenceChanges &other);
  sequenceChanges &operator=(const sequenceChanges &other);
  sequenceChanges(sequenceChanges &&) noexcept = default;
  sequenceChanges &operator=(sequenceChanges &&) noexcept = default;

  // Sequence seq's record may have changed.
  void touch(int seq) {
    if (all_ || listed_[seq]) return;
    listed_[seq] = 1;
    touched_.push_back(seq);
  }
  // Any record may have changed.
  void touchAll() { all_ = true; }

  bool all() const { return all_; }
  const std::vector<int> &touched() const { return touched_; }
  // The mark two models share while they are equal but for their changes;
  // 0 when the model was made equal to no other.
  std::uint64_t mark() const { return mark_; }
  // Nothing has changed since the model was made equal to the one that
  // shares `mark`.
  void clear(std::uint64_t mark);

 private:
  std::vector<int> touched_;
  std::vector<char> listed_;  // per sequence: in touched_
  bool all_ = true;
  std::uint64_t mark_ = 0;
};
