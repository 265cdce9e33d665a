// Sites and programs from the posterior: where the chain puts each motif's
// site in each sequence, and each sequence's program, tallied over many
// sweeps, and the model of the places held half the time or more.
//
// One state of the chain holds only part of a weak motif's sites: each site
// is drawn against the chance of none, so a site the data support at 70% is
// missing from three states in ten. Judged over many sweeps, every such site
// counts, and a motif is reported and cleaned up by all of them.
#pragma once

#include <vector>

#include "model/model.h"

struct structForAllConstants;

class siteTally {
 public:
  // Starts an empty tally for models of this shape.
  void reset(const modelStruct &eModel);
  // Adds one sweep's state: every site (a place is the window's forward
  // start, so a site that flips strand stays at its place) and every
  // program.
  void record(const FASTA &X, const modelStruct &eModel);
  int sweeps() const { return sweeps_; }

  // The place of motif mot in sequence seq held most often: its stored
  // start for a motif of width w (on the strand it was seen on most), and
  // the share of sweeps it was held; start -1 when none was seen.
  struct place {
    int start = -1;
    double share = 0;
  };
  place mostHeld(const FASTA &X, int seq, int mot, int w) const;
  // The share of sweeps in which motif mot had a site in sequence seq.
  double presence(int seq, int mot) const;
  // The program sequence seq was in most often (the lowest of equals).
  int mostHeldProgram(int seq) const;

 private:
  static constexpr int kPlaces = 4;  // places followed per motif and sequence
  struct placeCount {
    int forwardStart = -1;
    int count = 0;
    int reverse = 0;  // sweeps it was held on the reverse strand
  };
  placeCount *cell(int seq, int mot) {
    return places_.data() + (static_cast<std::size_t>(seq) * motifs_ + mot) * kPlaces;
  }
  const placeCount *cell(int seq, int mot) const {
    return places_.data() + (static_cast<std::size_t>(seq) * motifs_ + mot) * kPlaces;
  }
  int motifs_ = 0, programs_ = 0, sweeps_ = 0;
  std::vector<placeCount> places_;
  std::vector<int> present_;   // [seq * motifs + mot]
  std::vector<int> programs_held_;  // [seq * programs + p]
};

// The model of the tally: every motif of `from` (its width kept) with as
// many sites as the sweeps held on average, in the sequences that held one
// most often, each at its most held place (the more often held first where
// two would meet); every sequence in its most held program; consistent.
// A weak motif whose every site was held a third of the time keeps a third
// of its sequences instead of none.
modelStruct posteriorModel(const FASTA &X, const modelStruct &from, const siteTally &tally,
                           const structForAllConstants &allCons);
