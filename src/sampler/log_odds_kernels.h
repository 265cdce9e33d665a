// Window likelihood ratios in integer log-odds, the fast weights: a
// window's log2 ratio P_motif / P_back is a sum of 32-bit integer column
// scores plus the window's log2 background, and the weights are powers of
// two of those logarithms on one common scale, in single precision. The
// scalar path is the portable one; the AVX2 path takes eight windows to a
// register and the AVX-512 path sixteen. All three give the same bits for
// every window (the integer sums are exact and the floating-point steps are
// the same operations in the same order); only the order in which pass two
// adds the weights differs.
#pragma once

#include <cstdint>

// A motif's columns quantised. Column j's score of base b is
//   q[j][b] = round((log2 f[j][b] - top_j) * 2^scale)  (<= 0),
// top_j the column's largest log2 frequency, so a window's log2 motif
// probability is offset + (its sum of q) * 2^-scale, offset = sum of top_j.
// scale is the largest (at most 24) that keeps every window's sum within
// 2^30, so the sums never overflow; each column's rounding is at most
// 2^-(scale+1) in log2.
struct logOddsMotif {
  int w = 0;
  int scale = 0;
  double offset = 0;
  // pairTables[16t + c0 + 4c1] = q[2t][c0] + q[2t+1][c1] for the column
  // pairs, and the last column of an odd width alone (q[w-1][c0], whatever
  // c1); columnTables[8j + c] and [8j + 4 + c] = q[j][c], for the paths
  // that look up one column at a time.
  const std::int32_t *pairTables = nullptr;
  const std::int32_t *columnTables = nullptr;
};

// The scratch a quantised motif needs, in entries, for width w.
inline int pairTableSize(int w) { return 16 * ((w + 1) / 2); }
inline int columnTableSize(int w) { return 8 * w; }

// Quantises the log2 frequencies log2Freq[4j + b] of a motif of width w into
// the given tables. False when a frequency is 0 or not finite, or the
// columns spread over more than 2^22 in log2 (no scale of at least 8 keeps
// the sums in range): the caller then weighs in double precision.
bool quantiseMotif(const double *log2Freq, int w, std::int32_t *pairTables,
                   std::int32_t *columnTables, logOddsMotif &motif);

// A sequence as the kernels read it, for one width w. pairCodes[p] =
// c[p] + 4 c[p+1] of the base codes (each taken modulo 4, and c[n] as 0);
// backLogs[i] = -log2 of window i's background probability in single
// precision, -infinity where the window holds an N (windowBackLogs fills
// it). Windows 0 .. windows-1 fit the sequence.
struct logOddsSequence {
  const std::int32_t *pairCodes = nullptr;
  const float *backLogs = nullptr;
  int windows = 0;
};

// Fills pairCodes for n codes.
void fillPairCodes32(const unsigned char *codes, int n, std::int32_t *pairCodes);

// Fills backLogs[0 .. windows-1] for width w from the running sums of log2
// background logBackSums (entry p: positions 0 .. p-1) and the runs noN of
// codes other than 4 (capped, as the store keeps them, above every width);
// the dispatching form, then the paths.
void windowBackLogs(const double *logBackSums, const std::uint8_t *noN, int w, int windows,
                    float *backLogs);
void windowBackLogsScalar(const double *logBackSums, const std::uint8_t *noN, int w, int windows,
                          float *backLogs);
void windowBackLogsAvx2(const double *logBackSums, const std::uint8_t *noN, int w, int windows,
                        float *backLogs);
void windowBackLogsAvx512(const double *logBackSums, const std::uint8_t *noN, int w, int windows,
                          float *backLogs);

// Pass one: ratios[i] = log2 of window i's likelihood ratio in single
// precision, (sum * 2^-scale + offset) + backLogs[i], -infinity for a window
// that holds an N; returns the largest (-infinity when no window is usable). The dispatching form takes the
// chosen path (common/simd.h); the others are there for tests.
float windowLog2Ratios(const logOddsMotif &m, const logOddsSequence &s, float *ratios);
float windowLog2RatiosScalar(const logOddsMotif &m, const logOddsSequence &s, float *ratios);
float windowLog2RatiosAvx2(const logOddsMotif &m, const logOddsSequence &s, float *ratios);
float windowLog2RatiosAvx512(const logOddsMotif &m, const logOddsSequence &s, float *ratios);

// Pass two: weights[i] = 2^(ratios[i] - shift) for i < count, in double,
// and 0 where that falls below 2^-125 (so also for -infinity); returns their
// sum (weights may be null: the sum alone). shift must be at least every
// ratio, so no weight exceeds 1.
double powersOfTwo(const float *ratios, int count, float shift, double *weights);
double powersOfTwoScalar(const float *ratios, int count, float shift, double *weights);
double powersOfTwoAvx2(const float *ratios, int count, float shift, double *weights);
double powersOfTwoAvx512(const float *ratios, int count, float shift, double *weights);

// 2^y for y <= 0 as pass two computes it (0 below 2^-125): y split into a
// whole power and a part f within a half, 2^f from a degree-5 polynomial
// fitted to the relative error with p(0) = 1; relative error below 5e-7
// (9e-8 the polynomial's, the rest the single-precision steps).
float powerOfTwo(float y);
