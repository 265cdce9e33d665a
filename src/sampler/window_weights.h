// The plain weights of the windows of one sequence under a motif: each
// window's frequency product over its background product. A window
// multiplies its even and odd columns in two chains, in column order, and
// then the two; the weights are summed in four lanes (see laneTotal). Three
// paths give the same bits: the scalar one, the reference, and two that
// take four (AVX2) or eight (AVX-512) windows to a register with the same
// chains per lane, used where the processor has them (see common/simd.h).
#pragma once

#include <cstdint>

// A frequency or background product below this may have lost digits to
// underflow, or may make the ratio overflow.
inline constexpr double kTinyProduct = 0x1p-960;
inline constexpr double kTinyBack = 0x1p-960;

// What the caller needs beside the weights to know whether they hold.
struct windowSums {
  double sum = 0;          // of the weights
  double missing = 0;      // bound on the weight lost by underflowed products
  bool plainHolds = true;  // false: a background product was too small
};

// The inputs of one sequence and motif. freq[4j + b] is column j's
// frequency of base b; pairCodes[pos] holds 2c and 2c + 1 (c the code at
// pos) in its low and high halves, read by the vector paths; back[i] is the
// background product of window i (any value where the window is unusable).
struct windowInputs {
  const double *freq;
  const unsigned char *codes;
  const std::uint64_t *pairCodes;
  const std::uint8_t *noN;  // usable runs, capped (sequence/fasta.h)
  const double *back;
  int w;
  int windows;  // windows 0 .. windows-1 fit the sequence
};

// Writes weights[i] for i < windows (0 for a window that holds an N or whose
// background product is too small) and returns the sums. The dispatching
// form takes the processor's path; the others are there for tests.
windowSums weighWindows(const windowInputs &in, double *weights);
windowSums weighWindowsScalar(const windowInputs &in, double *weights);
windowSums weighWindowsAvx2(const windowInputs &in, double *weights);
windowSums weighWindowsAvx512(const windowInputs &in, double *weights);

// The background product of windows 0 .. windows-1 of width w over the
// background array back (each window in the chains described above; the
// caller sets the unusable ones aside). Dispatching form, then the paths.
void windowBackgroundProducts(const double *back, int w, int windows, double *products);
void windowBackgroundProductsScalar(const double *back, int w, int windows, double *products);
void windowBackgroundProductsAvx2(const double *back, int w, int windows, double *products);
void windowBackgroundProductsAvx512(const double *back, int w, int windows, double *products);

// The background products of several widths at once, widths[0] < widths[1]
// < ... (count of them), into products[k] for width widths[k] (its windows
// 0 .. n - widths[k]): each window's chains for a width are the first
// columns of those for a wider one, so one pass over the widest gives every
// narrower product on the way, with the bits of windowBackgroundProducts.
// Dispatching form, then the paths (the scalar one width by width).
void windowBackgroundProductsOfWidths(const double *back, int n, const int *widths, int count,
                                      double *const *products);
void windowBackgroundProductsOfWidthsScalar(const double *back, int n, const int *widths,
                                            int count, double *const *products);
void windowBackgroundProductsOfWidthsAvx512(const double *back, int n, const int *widths,
                                            int count, double *const *products);

// freq[4j + b] = counts[b][j] / total for the columns j < w (0 for a count
// that is not positive), the counts given as four rows of the motif's
// matrix. Dispatching form, then the paths.
void columnFrequencies(const double *const counts[4], double total, int w, double *freq);
void columnFrequenciesScalar(const double *const counts[4], double total, int w, double *freq);
void columnFrequenciesAvx512(const double *const counts[4], double total, int w, double *freq);

// Sets the products of the windows 0 .. windows-1 that hold an N (noN[i] <
// w) to 0. Dispatching form, then the paths.
void clearUnusableWindows(const std::uint8_t *noN, int w, int windows, double *products);
void clearUnusableWindowsScalar(const std::uint8_t *noN, int w, int windows, double *products);
void clearUnusableWindowsAvx512(const std::uint8_t *noN, int w, int windows, double *products);

// The pair codes of a sequence for the vector paths.
void fillPairCodes(const unsigned char *codes, int n, std::uint64_t *pairCodes);

// Products over the columns of K neighbouring windows starting at bk (a
// background array), each in the chains described above.
template <int K>
void backgroundProducts(const double *bk, int w, double *out) {
  double even[K], odd[K];
  for (int l = 0; l < K; l++) even[l] = odd[l] = 1;
  int j = 0;
  for (; j + 1 < w; j += 2)
    for (int l = 0; l < K; l++) {
      even[l] *= bk[j + l];
      odd[l] *= bk[j + 1 + l];
    }
  if (j < w)
    for (int l = 0; l < K; l++) even[l] *= bk[j + l];
  for (int l = 0; l < K; l++) out[l] = even[l] * odd[l];
}
