// A motif's edge columns judged by the marginal likelihood of their bases.
#include "learning/edge_columns.h"

#include <cmath>

#include "common/settings.h"
#include "model/edits.h"

double edgeColumnEvidence(const FASTA &X, const modelStruct &eModel, int mot, int j,
                          const structForAllConstants &allCons) {
  const double a = allCons.pseudo;
  int counts[4] = {0, 0, 0, 0};
  int n = 0;
  double background = 0;
  for (int i = 0; i < eModel.numOfSequences; i++) {
    const int z = eModel.z[i][mot];
    if (z < 0) continue;
    const int p = z + j;
    counts[X.seq[i][p]]++;
    n++;
    background += std::log(X.back[i][p]);
  }
  double marginal = std::lgamma(4 * a) - std::lgamma(4 * a + n);
  for (int c : counts) marginal += std::lgamma(a + c) - std::lgamma(a);
  return marginal - background;
}

bool columnPays(const FASTA &X, const modelStruct &eModel, int mot, int j,
                const structForAllConstants &allCons) {
  return edgeColumnEvidence(X, eModel, mot, j, allCons) > 0;
}

int trimFlatEdges(const FASTA &X, modelStruct &eModel, int mot,
                  const structForAllConstants &allCons) {
  int taken = 0;
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (const motifEnd end : {motifEnd::left, motifEnd::right}) {
      const int w = eModel.motifs[mot].w;
      if (w <= eModel.minW) break;
      if (columnPays(X, eModel, mot, end == motifEnd::left ? 0 : w - 1, allCons)) continue;
      shrinkMotif(X, eModel, mot, end, allCons);
      taken++;
      trimmed = true;
    }
  }
  return taken;
}
