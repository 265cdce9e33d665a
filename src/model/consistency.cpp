// The consistency checker: every derived value of a model recounted from its
// sites, its programs and the sequences, and compared with what is recorded.
#include "model/consistency.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/mathx.h"
#include "common/settings.h"
#include "model/placement.h"
#include "sequence/background.h"

namespace {

bool differs(double recomputed, double recorded) {
  return std::fabs(recomputed - recorded) > kTolerance;
}

// Site counts per motif as the sites give them (no pseudocounts).
struct siteTally {
  std::vector<Matrix<double>> counts;  // per motif: 4 x w
  std::vector<int> sites;              // per motif
};

void checkWidths(const modelStruct &eModel, int &ok) {
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    int w = eModel.motifs[k].w;
    if (w < eModel.minW || w > eModel.maxW) {
      std::printf("motif size %d for motif %d is not within limits.\n", w, k);
      ok = 0;
    }
  }
}

siteTally checkSites(const FASTA &X, const modelStruct &eModel, int &ok) {
  siteTally tally;
  for (const countStruct &motif : eModel.motifs) {
    tally.counts.emplace_back(4, motif.w > 0 ? motif.w : 0, 0.0);
    tally.sites.push_back(0);
  }
  double runningTotal = 0;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    int present = 0;
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      int start = eModel.z[i][k];
      if (start == -1) continue;
      int w = eModel.motifs[k].w;
      // A corrupt start or width must not read past the sequence.
      for (int j = 0; j < w && start >= 0 && start + j < X.length[i]; j++) {
        unsigned char code = X.seq[i][start + j];
        if (code < 4) tally.counts[k][code][j] += 1;
      }
      // An unusable window has no background to recount (checkPlacements
      // reports it).
      const bool usable = start >= 0 && start + w <= X.length[i] && X.noN[i][start] >= w;
      double recomputed = usable ? scorePieceByTable(eModel, k, i, start, X) : 0;
      if (usable && differs(recomputed, eModel.zDenom[i][k])) {
        std::printf("zDenom for i %d, k %d is %lf, but recorded as %lf.\n", i, k, recomputed,
                    eModel.zDenom[i][k]);
        ok = 0;
      }
      runningTotal += lnCheck(eModel.zDenom[i][k]);
      tally.sites[k]++;
      present++;
    }
    if (present != eModel.totMotifs[i]) {
      std::printf("totalMotifs for i %d is %d, but recorded as %d.\n", i, present,
                  eModel.totMotifs[i]);
      ok = 0;
    }
  }
  if (differs(runningTotal, eModel.totDenom)) {
    std::printf("totDenom is %lf, but recorded as %lf, diff is %lf.\n", runningTotal,
                eModel.totDenom, runningTotal - eModel.totDenom);
    ok = 0;
  }
  return tally;
}

void checkMotifs(const modelStruct &eModel, const siteTally &tally,
                 const structForAllConstants &allCons, int &ok) {
  const double pseudo = allCons.pseudo;
  for (int k = 0; k < eModel.numOfMotifs; k++) {
    const countStruct &motif = eModel.motifs[k];
    const int columns = tally.counts[k].cols();
    const int recordedColumns = motif.counts.cols() < columns ? motif.counts.cols() : columns;
    for (int j = 0; j < recordedColumns; j++) {
      for (int b = 0; b < 4; b++) {
        double n = tally.counts[k][b][j];
        double recorded = motif.counts[b][j] - pseudo;
        if (differs(n, recorded)) {
          std::printf(
              "%d motif counts are not consistent. zs say it should be %lf, but is recorded "
              "as %lf.\n",
              k, n, recorded);
          ok = 0;
        }
      }
    }
    double term = 0;
    if (tally.sites[k] > 0) {
      for (int j = 0; j < columns; j++) {
        double s = 0;
        for (int b = 0; b < 4; b++) {
          double n = tally.counts[k][b][j];
          double t = pseudo + n;
          if (t < 0) t = 0;
          term += n * lnCheck(t);
          s += t;
        }
        term -= (s - 4 * pseudo) * lnCheck(s);
      }
    }
    if (differs(term, eModel.partZ[k])) {
      std::printf(
          "%d motif part Z is not consistent. zs say it should be %lf, but is recorded as "
          "%lf.\n",
          k, term, eModel.partZ[k]);
      ok = 0;
    }
  }
}

void checkPrograms(const modelStruct &eModel, const structForAllConstants &allCons, int &ok) {
  const int r = eModel.numOfRegProgs, m = eModel.numOfMotifs;
  std::vector<double> members(r, 0.0);
  Matrix<double> absent(r, m, 0.0), present(r, m, 0.0);
  for (int i = 0; i < eModel.numOfSequences; i++) {
    int p = eModel.I[i];
    if (p < 0 || p >= r) continue;
    members[p] += 1;
    for (int k = 0; k < m; k++) (eModel.z[i][k] == -1 ? absent : present)[p][k] += 1;
  }
  for (int p = 0; p < r; p++) {
    double recorded = eModel.gammaCounts[p] - allCons.pseudoGamma;
    if (differs(members[p], recorded)) {
      std::printf(
          "%d gamma counts are not consistent. Is say it should be %lf, but is recorded as "
          "%lf.\n",
          p, members[p], recorded);
      ok = 0;
    }
  }
  // The absence and presence counts of one program and motif, checked alike.
  auto checkPresence = [&](const char *name, int p, int k, double recounted, double recorded) {
    if (!differs(recounted, recorded)) return;
    std::printf(
        "%d %d %s are not consistent. Is and Zs say it should be %lf, but is recorded as %lf.\n",
        p, k, name, recounted, recorded);
    ok = 0;
  };
  for (int p = 0; p < r; p++) {
    for (int k = 0; k < m; k++) {
      checkPresence("VAcounts", p, k, absent[p][k], eModel.VAcounts[p][k] - allCons.pseudoA);
      checkPresence("VPcounts", p, k, present[p][k], eModel.VPcounts[p][k] - allCons.pseudoP);
    }
  }
}

// Every site lies in a usable window (inside its sequence, over known bases)
// and meets no other site of its sequence, on either strand: with both
// strands a site also holds the mirror of its window, so two sites may not
// meet through a mirror either. Every pair of motifs is looked at.
void checkPlacements(const FASTA &X, const modelStruct &eModel, int &ok) {
  for (int i = 0; i < eModel.numOfSequences; i++) {
    bool overlap = false;
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      if (eModel.z[i][k] == -1) continue;
      const int placement = pieceContainsNorOverlaps(X, eModel, i, k);
      if (placement == 1) {
        std::printf("seq %d: the site of motif %d at %d is not a usable window.\n", i, k,
                    eModel.z[i][k]);
        ok = 0;
      }
      overlap = overlap || placement == 2;
    }
    if (!overlap) continue;
    // The report and its list of sites go out in one write, so that another
    // thread's output cannot land inside the list.
    std::string text;
    char piece[64];
    std::snprintf(piece, sizeof piece, "seq %d has motifs that overlap\n", i);
    text += piece;
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      std::snprintf(piece, sizeof piece, "%d at %d;", k, eModel.z[i][k]);
      text += piece;
    }
    std::fputs(text.c_str(), stdout);
    ok = 0;
  }
}

}  // namespace

int checkConsistency(const FASTA &X, const modelStruct &eModel,
                     const structForAllConstants &allCons) {
  int ok = 1;
  checkWidths(eModel, ok);
  siteTally tally = checkSites(X, eModel, ok);
  checkMotifs(eModel, tally, allCons, ok);
  checkPrograms(eModel, allCons, ok);
  checkPlacements(X, eModel, ok);
  return ok;
}

void checkConsistencyAndPrint(const FASTA &X, const modelStruct &eModel,
                              const char *errorString, const structForAllConstants &allCons) {
  if (checkConsistency(X, eModel, allCons) == 1) return;
  fatalMessage(stderr, "%s ", errorString);
}
