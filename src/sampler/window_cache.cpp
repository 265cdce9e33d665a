// The kept window products of one sequence.
#include "sampler/window_cache.h"

#include <algorithm>

#include "sampler/window_weights.h"

const double *windowBackgrounds(const FASTA &X, int seq, int w, runWorkspace &run) {
  const double *back = X.back[seq].data();
  const int n = X.length[seq];
  const int slots = run.backgroundSlots(n);
  runWorkspace::windowProducts *slot = nullptr;
  for (int t = 0; t < slots; t++) {
    runWorkspace::windowProducts &kept = run.backgrounds[t];
    if (kept.back == back && kept.w == w && kept.length == n) return kept.products.data();
    if (!slot && kept.back != back) slot = &kept;
  }
  if (!slot) {
    run.nextBackground = run.nextBackground % slots;
    slot = &run.backgrounds[run.nextBackground];
    run.nextBackground = (run.nextBackground + 1) % slots;
  }
  slot->back = back;
  slot->w = w;
  slot->length = n;
  runWorkspace::grow(slot->products, static_cast<std::size_t>(n));
  double *products = slot->products.data();
  const usableRun *noN = X.noN[seq].data();
  const int windows = std::max(n - w + 1, 0);
  windowBackgroundProducts(back, w, windows, products);
  clearUnusableWindows(noN, w, windows, products);
  return products;
}

const std::uint64_t *pairCodes(const FASTA &X, int seq, runWorkspace &run) {
  const unsigned char *codes = X.seq[seq].data();
  if (run.pairCodesOf != codes || run.pairCodesLength != X.length[seq]) {
    runWorkspace::grow(run.pairCodes, static_cast<std::size_t>(X.length[seq]));
    fillPairCodes(codes, X.length[seq], run.pairCodes.data());
    run.pairCodesOf = codes;
    run.pairCodesLength = X.length[seq];
  }
  return run.pairCodes.data();
}
