// Test support: models with hand-placed or random sites, every derived value
// recounted from z and I, and a placement check of every site.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "common/mathx.h"
#include "common/settings.h"
#include "model/model.h"
#include "model/placement.h"
#include "sequence/background.h"

namespace testsupport {

// Recounts everything that follows from z, I and the widths.
inline void recountDerived(const FASTA &X, modelStruct &model, const structForAllConstants &allCons) {
  model.totDenom = 0;
  for (int i = 0; i < model.numOfSequences; i++) {
    model.totMotifs[i] = 0;
    for (int k = 0; k < model.numOfMotifs; k++) {
      model.zDenom[i][k] = 0;
      if (model.z[i][k] == -1) continue;
      model.zDenom[i][k] = scorePieceByTable(model, k, i, model.z[i][k], X);
      model.totDenom += lnCheck(model.zDenom[i][k]);
      model.totMotifs[i] += 1;
    }
  }
  for (int p = 0; p < model.numOfRegProgs; p++) model.gammaCounts[p] = allCons.pseudoGamma;
  for (int i = 0; i < model.numOfSequences; i++) model.gammaCounts[model.I[i]] += 1;
  computeVAVP(model, allCons);
  computeCounts(X, model, allCons);
}

// A null model with the given sites ({sequence, motif, start}) and programs.
struct Site {
  int seq, mot, start;
};
inline modelStruct modelWithSites(const FASTA &X, const structForAllConstants &allCons,
                                  const std::vector<Site> &sites,
                                  const std::vector<int> &programs = {}) {
  modelStruct model = initializeNullModel(X, allCons);
  for (const Site &s : sites) model.z[s.seq][s.mot] = s.start;
  for (size_t i = 0; i < programs.size(); i++) model.I[i] = programs[i];
  recountDerived(X, model, allCons);
  return model;
}

// Random widths within the limits, random programs, and for each motif and
// sequence (with probability fill) a site at a random free usable start.
inline modelStruct randomSiteModel(const FASTA &X, const structForAllConstants &allCons,
                                   std::mt19937 &rng, double fill) {
  modelStruct model = initializeNullModel(X, allCons);
  std::uniform_real_distribution<double> u(0, 1);
  for (countStruct &motif : model.motifs)
    motif.w = allCons.minw + static_cast<int>(rng() % (allCons.maxw - allCons.minw + 1));
  for (int i = 0; i < model.numOfSequences; i++) {
    model.I[i] = static_cast<int>(rng() % model.numOfRegProgs);
    for (int k = 0; k < model.numOfMotifs; k++) {
      if (u(rng) >= fill) continue;
      for (int attempt = 0; attempt < 30; attempt++) {
        model.z[i][k] = static_cast<int>(rng() % X.length[i]);
        if (pieceContainsNorOverlaps(X, model, i, k) == 0) break;
        model.z[i][k] = -1;
      }
    }
  }
  recountDerived(X, model, allCons);
  return model;
}

// Every present site lies on bases inside its sequence and meets no other
// site on either strand.
inline bool allSitesPlaced(const FASTA &X, const modelStruct &model) {
  for (int i = 0; i < model.numOfSequences; i++)
    for (int k = 0; k < model.numOfMotifs; k++)
      if (model.z[i][k] != -1 && pieceContainsNorOverlaps(X, model, i, k) != 0) return false;
  return true;
}

inline int sitesOf(const modelStruct &model, int mot) {
  int n = 0;
  for (int i = 0; i < model.numOfSequences; i++) n += model.z[i][mot] != -1;
  return n;
}

}  // namespace testsupport
