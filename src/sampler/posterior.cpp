// The full log posterior, from the summary terms the model keeps current,
// and the two window scores of a motif.
#include "sampler/posterior.h"

#include "common/mathx.h"
#include "common/settings.h"
#include "model/placement.h"

double fullPosterior(const FASTA &, const modelStruct &eModel,
                     const structForAllConstants &allCons) {
  const double g = allCons.pseudoGamma, a = allCons.pseudoA, p = allCons.pseudoP;
  double partBack = -eModel.totDenom;
  double partZsum = 0;
  for (int k = 0; k < eModel.numOfMotifs; k++) partZsum += eModel.partZ[k];
  double partI = 0;
  for (int j = 0; j < eModel.numOfRegProgs; j++) {
    const double gamma = eModel.gammaCounts[j];
    partI += (gamma - g) * lnCheck(gamma);
    const double *VA = eModel.VAcounts[j];
    const double *VP = eModel.VPcounts[j];
    for (int k = 0; k < eModel.numOfMotifs; k++) {
      const double A = VA[k], P = VP[k], S = A + P;
      partI += (A - a) * lnCheck(A);
      partI += (P - p) * lnCheck(P);
      partI -= ((S - a) - p) * lnCheck(S);
    }
  }
  const double N = static_cast<double>(eModel.numOfSequences);
  partI -= N * lnCheck(N);
  return (partBack + partI) + partZsum;
}

double scorePieceByMotifAO(const FASTA &X, const modelStruct &eModel, int mot, int seq) {
  const countStruct &motif = eModel.motifs[mot];
  const int w = motif.w;
  const int s = eModel.z[seq][mot];
  if (s < 0) return 0;
  // The end test comes first so that noN is never read past the sequence.
  if (s + w > X.length[seq] || s >= X.length[seq]) return 0;
  if (X.noN[seq][s] < w) return 0;
  const unsigned char *codes = X.seq[seq].data() + s;
  double product = 1.0;
  for (int j = 0; j < w; j++) product *= motif.counts[codes[j]][j];
  return product;
}

double scorePieceByMotif(const FASTA &X, const modelStruct &eModel, int mot, int seq) {
  if (pieceContainsNorOverlaps(X, eModel, seq, mot) != 0) return 0;
  const countStruct &motif = eModel.motifs[mot];
  const int w = motif.w;
  const int s = eModel.z[seq][mot];
  if (s < 0 || s + w > X.length[seq]) return 0;
  const unsigned char *codes = X.seq[seq].data() + s;
  const double T = motif.total;
  double product = 1.0;
  for (int j = 0; j < w; j++) product = (motif.counts[codes[j]][j] * product) / T;
  return product;
}
