// The seeded motif offered to a run: placed into a model's free slot, and
// found again among a model's motifs.
#include "learning/seeded_motif.h"

#include <algorithm>

#include "common/alphabet.h"
#include "common/settings.h"
#include "model/edits.h"
#include "model/placement.h"
#include "search/seeded_motifs.h"

namespace {

// The stored start of a site of the seeded motif.
int storedStart(const FASTA &X, const AlignedSite &site, int w) {
  // A reverse site is mirrored into stored coordinates, the ones z uses: with length 100, pos 10
  // and w 8 the start is 82.
  return site.reverse && X.revFlag == 1 ? X.length[site.seq] - site.pos - w : site.pos;
}

}  // namespace

std::vector<seededMotif> analysisSeededMotifs(const FASTA &X, const structForAllConstants &allCons) {
  if (allCons.discover != 1) return {findSeededMotif(X, allCons)};
  std::vector<seededMotif> offered;
  for (seededMotif &motif : findSeededMotifs(X, allCons))
    if (!motif.lowComplexity || allCons.keepLowComplexity == 1) offered.push_back(std::move(motif));
  return offered;
}

std::vector<std::vector<unsigned char>> withoutSites(const FASTA &X,
                                                     const std::vector<seededMotif> &motifs) {
  // The masking works on a copy, so X keeps its bases.
  std::vector<std::vector<unsigned char>> seqs(X.seq.begin(), X.seq.begin() + X.num);
  for (const seededMotif &motif : motifs)
    for (const AlignedSite &site : motif.alignment.sites) {
      const int w = motif.width, n = X.length[site.seq];
      const int start = storedStart(X, site, w);
      std::vector<unsigned char> &s = seqs[site.seq];
      for (int p = std::max(start, 0); p < std::min(start + w, n); p++) {
        s[p] = kCodeN;
        // The mirror of p on the other strand: with n 100, position 82 pairs with 17.
        if (X.revFlag == 1) s[n - 1 - p] = kCodeN;
      }
    }
  return seqs;
}

bool placeSeededMotif(const FASTA &X, modelStruct &eModel, const seededMotif &seeded,
                      const structForAllConstants &allCons) {
  const std::vector<AlignedSite> &sites = seeded.alignment.sites;
  if (sites.empty()) return false;
  int k = 0;
  while (k < eModel.numOfMotifs && !isEmptyMotif(eModel.motifs[k], allCons)) k++;
  // Without a free slot the model is returned untouched.
  if (k == eModel.numOfMotifs) return false;
  const int w = seeded.width;
  // The slot takes the seeded width first, since the sites are then tested and placed as windows
  // of w.
  emptyMotif(X, eModel, k, w, allCons);
  int placed = 0, met = 0;
  for (const AlignedSite &site : sites) {
    const int pos = storedStart(X, site, w);
    const int test = placementAt(X, eModel, site.seq, k, pos, w);
    if (test != 0) {
      // Only result 2 counts as meeting another site; other nonzero results drop the site without
      // counting against the motif.
      met += test == 2;
      continue;
    }
    moveSite(X, eModel, site.seq, k, pos, allCons);
    placed++;
  }
  // With 20 sites, 5 met are still accepted (20 > 20 fails) and 6 are refused.
  if (4 * met > static_cast<int>(sites.size()) || placed < allCons.minsites) {
    // Undoes the sites placed so far; the slot ends at width initw, whatever width it had before.
    emptyMotif(X, eModel, k, allCons.initw, allCons);
    return false;
  }
  return true;
}

int seededMotifNumber(const FASTA &X, const modelStruct &eModel, const seededMotif &seeded) {
  const std::vector<AlignedSite> &sites = seeded.alignment.sites;
  // The test for no sites matters: 0 held of 0 would otherwise pass the half rule for a motif of
  // equal width.
  for (int k = 0; k < eModel.numOfMotifs && !sites.empty(); k++) {
    if (eModel.motifs[k].w != seeded.width) continue;
    int held = 0;
    for (const AlignedSite &site : sites)
      held += eModel.z[site.seq][k] == storedStart(X, site, seeded.width);
    // With 5 sites, 3 must be held at exactly the same start. The first slot that qualifies wins.
    if (2 * held >= static_cast<int>(sites.size())) return k + 1;
  }
  return 0;
}
