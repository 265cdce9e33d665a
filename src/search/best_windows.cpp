// The best windows of the sequences under a log-odds table, scalar and
// AVX-512, and the choice between them.
#include "search/best_windows.h"

#include <cmath>
#include <cstdint>

#include "common/simd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The scores of the window at `start` on both strands, as the reference
// sums them: column by column from 0.
void scoreWindow(const ColumnMatrix &table, const unsigned char *s, int start, bool bothStrands,
                 double &fwd, double &rev) {
  const int w = static_cast<int>(table.size());
  const int last = start + w - 1;
  fwd = 0;
  rev = 0;
  for (int j = 0; j < w; j++) {
    fwd += table[j][s[start + j]];
    if (bothStrands) rev += table[j][3 - s[last - j]];
  }
}

// Keeps the window at `start` when it beats the best so far: the forward
// strand first, strictly higher only.
inline void offer(ScoredWindow &top, double fwd, double rev, int start, bool bothStrands) {
  if (fwd > top.score) top = {fwd, top.seq, start, false};
  if (bothStrands && rev > top.score) top = {rev, top.seq, start, true};
}

}  // namespace

std::vector<ScoredWindow> bestWindowsScalar(const CodeSequences &seqs, bool bothStrands,
                                            const ColumnMatrix &table) {
  const int w = static_cast<int>(table.size());
  std::vector<ScoredWindow> best;
  for (int i = 0; i < static_cast<int>(seqs.size()); i++) {
    const std::vector<unsigned char> &s = seqs[i];
    const int n = static_cast<int>(s.size());
    ScoredWindow top{-INFINITY, i, -1, false};
    int known = 0;  // known bases ending at the current position
    for (int p = 0; p < n; p++) {
      known = s[p] < 4 ? known + 1 : 0;
      if (known < w) continue;
      double fwd, rev;
      scoreWindow(table, s.data(), p - w + 1, bothStrands, fwd, rev);
      offer(top, fwd, rev, p - w + 1, bothStrands);
    }
    if (top.pos >= 0) best.push_back(top);
  }
  return best;
}

#if defined(__x86_64__)

namespace {

// Each lane's value of `column` at its base (the masked form with every lane
// written: the plain one trips a false uninitialised-value warning of g++ 12).
CISPROG_TARGET_AVX512 inline __m512d pick(__m512i bases, __m512d column) {
  return _mm512_mask_permutexvar_pd(column, 0xff, bases, column);
}

// The scores of the eight windows from `start` on, for G groups of eight:
// column j's four log-odds picked per lane by the base codes (as 64-bit
// lanes), added to each lane's sum in column order.
template <int G>
CISPROG_TARGET_AVX512 inline void scoreEight(const double *forward, const double *reverse,
                                             const std::int64_t *codes, int w, int start,
                                             bool bothStrands, __m512d *f, __m512d *r) {
  for (int g = 0; g < G; g++) f[g] = r[g] = _mm512_setzero_pd();
  for (int j = 0; j < w; j++) {
    const __m512d column = _mm512_castpd256_pd512(_mm256_loadu_pd(forward + 4 * j));
    for (int g = 0; g < G; g++) {
      const __m512i bases = _mm512_loadu_si512(codes + start + 8 * g + j);
      f[g] = _mm512_add_pd(f[g], pick(bases, column));
    }
    if (!bothStrands) continue;
    // The reverse strand reads column j at the window's (w-1-j)th base,
    // complemented: the complement's log-odds are the column reversed.
    const __m512d mirrored = _mm512_castpd256_pd512(_mm256_loadu_pd(reverse + 4 * j));
    for (int g = 0; g < G; g++) {
      const __m512i bases = _mm512_loadu_si512(codes + start + 8 * g + w - 1 - j);
      r[g] = _mm512_add_pd(r[g], pick(bases, mirrored));
    }
  }
}

// Offers the 8G windows from `start` on in position order, forward strand
// first. Most blocks hold no score above the best so far (one comparison per
// register tells): those change nothing and are passed over.
template <int G>
CISPROG_TARGET_AVX512 inline void offerEight(ScoredWindow &top, const __m512d *f,
                                             const __m512d *r, int start, bool bothStrands) {
  const __m512d best = _mm512_set1_pd(top.score);
  __mmask8 above = 0;
  for (int g = 0; g < G; g++) {
    above |= _mm512_cmp_pd_mask(f[g], best, _CMP_GT_OQ);
    if (bothStrands) above |= _mm512_cmp_pd_mask(r[g], best, _CMP_GT_OQ);
  }
  if (above == 0) return;
  double fwd[8 * G], rev[8 * G];
  for (int g = 0; g < G; g++) {
    _mm512_storeu_pd(fwd + 8 * g, f[g]);
    _mm512_storeu_pd(rev + 8 * g, r[g]);
  }
  for (int l = 0; l < 8 * G; l++) offer(top, fwd[l], rev[l], start + l, bothStrands);
}

// The end of the run of known bases (codes 0..3) from p on: the first
// position from p with an unknown base, or n.
CISPROG_TARGET_AVX512 inline int knownRunEnd(const unsigned char *s, int p, int n) {
  const __m512i three = _mm512_set1_epi8(3);
  for (; p < n; p += 64) {
    const int left = n - p;
    const __mmask64 inside = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    const __m512i bases = _mm512_maskz_loadu_epi8(inside, s + p);
    const __mmask64 unknown = _mm512_mask_cmpgt_epu8_mask(inside, bases, three);
    if (unknown != 0) return p + static_cast<int>(__builtin_ctzll(unknown));
  }
  return n;
}

}  // namespace

CISPROG_TARGET_AVX512 std::vector<ScoredWindow> bestWindowsAvx512(const CodeSequences &seqs,
                                                                  bool bothStrands,
                                                                  const ColumnMatrix &table) {
  const int w = static_cast<int>(table.size());
  std::vector<double> forward(4 * static_cast<std::size_t>(w)), reverse(forward.size());
  for (int j = 0; j < w; j++)
    for (int b = 0; b < 4; b++) {
      forward[4 * j + b] = table[j][b];
      reverse[4 * j + b] = table[j][3 - b];
    }
  std::vector<ScoredWindow> best;
  std::vector<std::int64_t> codes;
  for (int i = 0; i < static_cast<int>(seqs.size()); i++) {
    const std::vector<unsigned char> &s = seqs[i];
    const int n = static_cast<int>(s.size());
    codes.assign(s.begin(), s.end());
    ScoredWindow top{-INFINITY, i, -1, false};
    // Runs of known bases; their windows in position order, eight at a time.
    for (int p = 0; p < n;) {
      if (s[p] > 3) {
        p++;
        continue;
      }
      const int from = p;
      p = knownRunEnd(s.data(), p, n);
      const int last = p - w;  // the run's last window start
      int start = from;
      __m512d f[2], r[2];
      for (; start + 15 <= last; start += 16) {
        scoreEight<2>(forward.data(), reverse.data(), codes.data(), w, start, bothStrands, f, r);
        offerEight<2>(top, f, r, start, bothStrands);
      }
      for (; start + 7 <= last; start += 8) {
        scoreEight<1>(forward.data(), reverse.data(), codes.data(), w, start, bothStrands, f, r);
        offerEight<1>(top, f, r, start, bothStrands);
      }
      for (; start <= last; start++) {
        double fwd, rev;
        scoreWindow(table, s.data(), start, bothStrands, fwd, rev);
        offer(top, fwd, rev, start, bothStrands);
      }
    }
    if (top.pos >= 0) best.push_back(top);
  }
  return best;
}

#else

std::vector<ScoredWindow> bestWindowsAvx512(const CodeSequences &seqs, bool bothStrands,
                                            const ColumnMatrix &table) {
  return bestWindowsScalar(seqs, bothStrands, table);
}

#endif

std::vector<ScoredWindow> bestWindows(const CodeSequences &seqs, bool bothStrands,
                                      const ColumnMatrix &table) {
  return avx512Chosen() ? bestWindowsAvx512(seqs, bothStrands, table)
                        : bestWindowsScalar(seqs, bothStrands, table);
}
