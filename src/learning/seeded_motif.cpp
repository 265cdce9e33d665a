// The seeded motif: found once per analysis, placed into each run's model.
#include "learning/seeded_motif.h"

#include <algorithm>
#include <cmath>

#include "common/mathx.h"
#include "common/settings.h"
#include "model/cleanup.h"
#include "model/placement.h"
#include "report/motif_table.h"

namespace {

// The legacy search's share of the input: kSeededBases for width
// kSeededBasesWidth, in proportion for wider ones.
CodeSequences searchedSequences(const CodeSequences &all, int w) {
  return evenlySpacedSequences(
      all, static_cast<double>(kSeededBases) * kSeededBasesWidth / std::max(w, kSeededBasesWidth));
}

}  // namespace

CodeSequences evenlySpacedSequences(const CodeSequences &all, double budget) {
  long long bases = 0;
  for (const std::vector<unsigned char> &s : all) bases += static_cast<long long>(s.size());
  const int n = static_cast<int>(all.size());
  int keep = n;
  if (static_cast<double>(bases) > budget)
    keep = std::max(2, static_cast<int>(static_cast<double>(n) * budget / static_cast<double>(bases)));
  if (keep >= n) return all;
  CodeSequences some;
  for (int j = 0; j < keep; j++) some.push_back(all[static_cast<long long>(j) * n / keep]);
  return some;
}

int sequencesWithAWindow(const CodeSequences &seqs, int w) {
  int count = 0;
  for (const std::vector<unsigned char> &s : seqs) {
    int run = 0;
    for (unsigned char c : s) {
      run = c < 4 ? run + 1 : 0;
      if (run >= w) break;
    }
    count += run >= w;
  }
  return count;
}

seededMotif findSeededMotif(const FASTA &X, const structForAllConstants &allCons) {
  seededMotif seeded;
  if (allCons.seededStarts <= 0 || X.num < 2) return seeded;
  SeededSearch search;
  search.candidates = allCons.seededStarts;
  const int w = allCons.initw;
  const CodeSequences all = forwardSequences(X);
  const CodeSequences seqs = searchedSequences(all, w);
  const bool bothStrands = allCons.rev == 1;
  const int sites = sequencesWithAWindow(seqs, w);
  // Draws of their own, so that the seeded motif is the same in every run
  // and every part of the analysis.
  seedWord seeds(static_cast<unsigned int>(allCons.seed) * 2654435761u + 7u);
  const SeededAlignment found = strongestAlignment(seqs, bothStrands, w, sites, search, seeds);
  if (found.sites.empty()) return seeded;
  seeded.width = w;
  seeded.log10p = strongestAlignmentLog10p(seqs, bothStrands, found.score, w, sites, search, seeds,
                                           allCons.threads);
  if (seeded.log10p < std::log10(kSeededMotifLevel)) {
    seeded.alignment.score = found.score;
    // Its sites are the best window of every input sequence under it.
    seeded.alignment.sites = bestSites(all, bothStrands, found.counts);
  }
  return seeded;
}

namespace {

// The stored start of a site of the seeded motif.
int storedStart(const FASTA &X, const AlignedSite &site, int w) {
  return site.reverse && X.revFlag == 1 ? X.length[site.seq] - site.pos - w : site.pos;
}

}  // namespace

bool placeSeededMotif(const FASTA &X, modelStruct &eModel, const seededMotif &seeded,
                      const structForAllConstants &allCons) {
  const std::vector<AlignedSite> &sites = seeded.alignment.sites;
  if (sites.empty()) return false;
  int k = 0;
  while (k < eModel.numOfMotifs && !isEmptyMotif(eModel.motifs[k], allCons)) k++;
  if (k == eModel.numOfMotifs) return false;
  const int w = seeded.width;
  emptyMotif(eModel, k, w, allCons);
  int placed = 0, met = 0;
  for (const AlignedSite &site : sites) {
    const int i = site.seq;
    eModel.z[i][k] = storedStart(X, site, w);
    const int test = pieceContainsNorOverlaps(X, eModel, i, k);
    if (test != 0) {
      eModel.z[i][k] = -1;
      met += test == 2;
      continue;
    }
    recordSite(X, eModel, i, k, eModel.z[i][k]);
    siteGained(eModel, eModel.I[i], k);
    addMotifCounts(X, eModel, k, i, allCons);
    placed++;
  }
  if (4 * met > static_cast<int>(sites.size()) || placed < allCons.minsites) {
    emptyMotif(eModel, k, allCons.initw, allCons);
    return false;
  }
  return true;
}

int seededMotifNumber(const FASTA &X, const modelStruct &eModel, const seededMotif &seeded) {
  const std::vector<AlignedSite> &sites = seeded.alignment.sites;
  for (int k = 0; k < eModel.numOfMotifs && !sites.empty(); k++) {
    if (eModel.motifs[k].w != seeded.width) continue;
    int held = 0;
    for (const AlignedSite &site : sites)
      held += eModel.z[site.seq][k] == storedStart(X, site, seeded.width);
    if (2 * held >= static_cast<int>(sites.size())) return k + 1;
  }
  return 0;
}
