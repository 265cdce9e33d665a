// The dinucleotide shuffle of base-code sequences.
#include "search/shuffle.h"

#include <array>
#include <utility>

namespace {

// One dinucleotide-preserving shuffle of codes s[0..n) (all in 0..3): a
// random Eulerian walk over the doublet graph from s[0] that ends at s[n-1].
// The last exit of every other vertex is drawn first and kept only when
// those exits lead to s[n-1] without a cycle; the other exits are shuffled.
void shuffleRun(unsigned char *s, int n, seedWord &seeds) {
  if (n < 3) return;
  std::array<std::vector<unsigned char>, 4> exits;
  for (int k = 0; k + 1 < n; k++) exits[s[k]].push_back(s[k + 1]);
  const int last = s[n - 1];
  std::array<int, 4> lastExit{-1, -1, -1, -1};
  for (;;) {
    for (int v = 0; v < 4; v++)
      if (v != last && !exits[v].empty())
        lastExit[v] = randomInt(seeds, static_cast<int>(exits[v].size()));
    bool tree = true;
    for (int v = 0; v < 4 && tree; v++) {
      if (v == last || exits[v].empty()) continue;
      int u = v, steps = 0;
      while (u != last && steps <= 4) {
        u = exits[u][lastExit[u]];
        steps++;
      }
      tree = u == last;
    }
    if (tree) break;
  }
  for (int v = 0; v < 4; v++) {
    std::vector<unsigned char> &e = exits[v];
    if (e.empty()) continue;
    if (v != last) std::swap(e[lastExit[v]], e.back());
    const int free = static_cast<int>(e.size()) - (v != last ? 1 : 0);
    for (int i = free - 1; i > 0; i--) std::swap(e[i], e[randomInt(seeds, i + 1)]);
  }
  std::array<std::size_t, 4> used{0, 0, 0, 0};
  int v = s[0];
  for (int k = 1; k < n; k++) {
    v = exits[v][used[v]++];
    s[k] = static_cast<unsigned char>(v);
  }
}

}  // namespace

void dinucleotideShuffle(std::vector<unsigned char> &seq, seedWord &seeds) {
  const int n = static_cast<int>(seq.size());
  int k = 0;
  while (k < n) {
    if (seq[k] > 3) {
      k++;
      continue;
    }
    int end = k;
    while (end < n && seq[end] <= 3) end++;
    shuffleRun(seq.data() + k, end - k, seeds);
    k = end;
  }
}
