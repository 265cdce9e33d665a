// Random initialisation: random programs, random sites, the starting model.
#include "model/init.h"

#include <cstdio>
#include <numeric>
#include <vector>

#include "common/random.h"
#include "common/settings.h"
#include "model/bookkeeping.h"
#include "model/placement.h"

// Builds the starting model in an order that matters: the programs are drawn before the sites,
// because initializeRandomz files each presence count under the sequence's program, and the column
// counts come last, recounted from the finished sites.
modelStruct initializeRandomModel(const FASTA &X, const structForAllConstants &allCons,
                                  seedWord &seeds) {
  modelStruct eModel = allocateModel(X.num, allCons);
  initializeRandomI(eModel, allCons, seeds);
  initializeRandomz(X, eModel, allCons, seeds);
  computeCounts(X, eModel, allCons);
  return eModel;
}

void initializeRandomI(modelStruct &eModel, const structForAllConstants &allCons,
                       seedWord &seeds) {
  initializeRandomIspecial(eModel, allCons, seeds, eModel.numOfRegProgs);
}

void initializeRandomIspecial(modelStruct &eModel, const structForAllConstants &allCons,
                              seedWord &seeds, int number) {
  eModel.changes.touchAll();
  // All programs are reset, not just the first `number`, so slots beyond the draw end up at the
  // bare pseudocount.
  for (int p = 0; p < eModel.numOfRegProgs; p++) eModel.gammaCounts[p] = allCons.pseudoGamma;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    eModel.I[i] = randomInt(seeds, number);
    eModel.gammaCounts[eModel.I[i]] += 1;
  }
}

void initializeRandomz(const FASTA &X, modelStruct &eModel,
                       const structForAllConstants &allCons, seedWord &seeds) {
  const int m = eModel.numOfMotifs;
  eModel.changes.touchAll();
  eModel.VAcounts.fill(allCons.pseudoA);
  eModel.VPcounts.fill(allCons.pseudoP);
  eModel.z.fill(-1);

  // The order is shuffled anew from the previous sequence's order, so it
  // decides which motif gets the first choice of positions in each sequence.
  std::vector<int> order(m);
  std::iota(order.begin(), order.end(), 0);
  for (int i = 0; i < eModel.numOfSequences; i++) {
    randomPermute(order.data(), m, seeds);
    for (int k : order) {
      double R = uniformDraw(seeds);
      if (R <= allCons.zprob && pickAz(X, eModel, i, k, seeds) != -1) {
        recordSite(X, eModel, i, k, eModel.z[i][k]);
        if (eModel.totDenom >= 0) std::printf("debug470");
      }
      (eModel.z[i][k] == -1 ? eModel.VAcounts : eModel.VPcounts)[eModel.I[i]][k] += 1;
    }
  }
}

// Tries at most 19 random starts, so -1 can come back although a usable start exists. Each
// candidate is written to z first because the placement test reads it there.
int pickAz(const FASTA &X, modelStruct &eModel, int seq, int mot, seedWord &seeds) {
  // Number of starts that fit: length 10 and width 4 give 7, starts 0 to 6. Zero or less means the
  // motif is longer than the sequence.
  const int n = X.length[seq] - eModel.motifs[mot].w + 1;
  eModel.changes.touch(seq);
  if (n > 0) {
    for (int attempt = 0; attempt < 19; attempt++) {
      eModel.z[seq][mot] = randomInt(seeds, n);
      if (pieceContainsNorOverlaps(X, eModel, seq, mot) == 0) return eModel.z[seq][mot];
    }
  }
  eModel.z[seq][mot] = -1;
  return -1;
}
