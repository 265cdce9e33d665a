// The tally of sites and programs over sweeps, and the model it gives.
#include "learning/posterior_sites.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "common/settings.h"
#include "model/edits.h"
#include "sampler/free_windows.h"
#include "model/cleanup.h"

namespace {

// The forward strand's length of a stored sequence.
int forwardLength(const FASTA &X, int seq) {
  // With both strands stored, the length is twice the forward strand plus one position between
  // them: 21 stored positions give (21 - 1) / 2 = 10, so the forward strand is 0 to 9 and the
  // reverse one 11 to 20.
  return X.revFlag == 1 ? (X.length[seq] - 1) / 2 : X.length[seq];
}

}  // namespace

// Has to run before the first record: the cell arithmetic uses the motif and program counts taken
// here, so every model recorded afterwards needs the same shape.
void siteTally::reset(const modelStruct &eModel) {
  motifs_ = eModel.numOfMotifs;
  programs_ = eModel.numOfRegProgs;
  sweeps_ = 0;
  const std::size_t cells = static_cast<std::size_t>(eModel.numOfSequences) * motifs_;
  places_.assign(cells * kPlaces, placeCount());
  present_.assign(cells, 0);
  programs_held_.assign(static_cast<std::size_t>(eModel.numOfSequences) * programs_, 0);
}

void siteTally::record(const FASTA &X, const modelStruct &eModel) {
  sweeps_++;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    programs_held_[static_cast<std::size_t>(i) * programs_ + eModel.I[i]]++;
    const int fl = forwardLength(X, i);
    for (int k = 0; k < motifs_; k++) {
      const int s = eModel.z[i][k];
      if (s < 0) continue;
      present_[static_cast<std::size_t>(i) * motifs_ + k]++;
      // Position fl itself lies between the strands, hence the strict test. With one strand stored
      // fl is the whole length, and no site counts as reverse.
      const bool reverse = s > fl;
      // Mirrors the window onto the forward strand: with length 21 and width 4, a site at 13
      // covers 13 to 16 and gets start 21 - 13 - 4 = 4.
      const int start = reverse ? X.length[i] - s - eModel.motifs[k].w : s;
      placeCount *c = cell(i, k);
      placeCount *free = nullptr;
      bool found = false;
      for (int t = 0; t < kPlaces && !found; t++) {
        if (c[t].forwardStart == start) {
          c[t].count++;
          c[t].reverse += reverse;
          found = true;
        } else if (c[t].forwardStart < 0 && free == nullptr) {
          free = &c[t];
        }
      }
      // A place first seen once every slot is taken is not followed: the
      // places held half the time are met early.
      if (!found && free != nullptr) *free = {start, 1, reverse ? 1 : 0};
    }
  }
}

siteTally::place siteTally::mostHeld(const FASTA &X, int seq, int mot, int w) const {
  place best;
  if (sweeps_ == 0) return best;
  const placeCount *c = cell(seq, mot);
  const placeCount *top = nullptr;
  // The strict comparison leaves a tie with the earlier slot, the place met first.
  for (int t = 0; t < kPlaces; t++)
    if (c[t].forwardStart >= 0 && (top == nullptr || c[t].count > top->count)) top = &c[t];
  if (top == nullptr) return best;
  // An even split between the strands goes to the forward one.
  const bool reverse = 2 * top->reverse > top->count;
  best.start = reverse ? X.length[seq] - top->forwardStart - w : top->forwardStart;
  best.share = static_cast<double>(top->count) / sweeps_;
  return best;
}

// Also counts sweeps whose place found no slot, so it can exceed the summed shares of the followed
// places.
double siteTally::presence(int seq, int mot) const {
  if (sweeps_ == 0) return 0;
  return static_cast<double>(present_[static_cast<std::size_t>(seq) * motifs_ + mot]) / sweeps_;
}

int siteTally::mostHeldProgram(int seq) const {
  const int *row = programs_held_.data() + static_cast<std::size_t>(seq) * programs_;
  return static_cast<int>(std::max_element(row, row + programs_) - row);
}

modelStruct posteriorModel(const FASTA &X, const modelStruct &from, const siteTally &tally,
                           const structForAllConstants &allCons) {
  modelStruct model = makeACopyOfModel(from);
  // Emptied first, so that the windowIsFree test below meets only sites placed from the tally.
  for (int k = 0; k < model.numOfMotifs; k++) emptyMotif(X, model, k, from.motifs[k].w, allCons);
  if (tally.sweeps() == 0) return model;
  for (int i = 0; i < model.numOfSequences; i++) moveToProgram(X, model, i, tally.mostHeldProgram(i), allCons);
  // Each motif keeps as many sites as the sweeps held on average, in the
  // sequences that held one most often; where two would meet, the more
  // often held goes first.
  std::vector<std::tuple<double, int, int, int>> kept;  // presence, seq, mot, start
  for (int k = 0; k < model.numOfMotifs; k++) {
    // Asks `from`, because the motifs of `model` have already been emptied.
    if (isEmptyMotif(from.motifs[k], allCons)) continue;
    std::vector<std::tuple<double, int, int, int>> held;
    double expected = 0;
    for (int i = 0; i < model.numOfSequences; i++) {
      const double present = tally.presence(i, k);
      expected += present;
      const int start = tally.mostHeld(X, i, k, from.motifs[k].w).start;
      if (start >= 0) held.emplace_back(present, i, k, start);
    }
    std::stable_sort(held.begin(), held.end(), [](const auto &a, const auto &b) {
      return std::get<0>(a) > std::get<0>(b);
    });
    // Presences 0.9, 0.5 and 0.3 sum to 1.7, which rounds to 2, so the first two sequences stay. A
    // sum below one half leaves the motif without sites.
    held.resize(std::min(held.size(), static_cast<std::size_t>(std::lround(expected))));
    kept.insert(kept.end(), held.begin(), held.end());
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto &a, const auto &b) { return std::get<0>(a) > std::get<0>(b); });
  // A site whose window is already taken is dropped with no substitute, so a motif can end with
  // fewer sites than its rounded average.
  for (const auto &[present, i, k, start] : kept)
    if (windowIsFree(X, model, i, k, start)) moveSite(X, model, i, k, start, allCons);
  return model;
}
