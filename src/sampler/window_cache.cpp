// The kept window products of one sequence.
#include "sampler/window_cache.h"

#include <algorithm>
#include <vector>

#include "sampler/window_weights.h"

namespace {

// Fills the slots for sequence seq, which none holds yet, with the widths
// asked for on the sequence before it and w, in one pass (see
// windowBackgroundProductsOfWidths): the moves and the evidence weigh the same
// motifs on every sequence in turn, so the next one asks for the same widths.
const double *startSequence(const FASTA &X, int seq, int w, runWorkspace &run, int slots) {
  std::vector<int> &widths = run.backgroundWidths;
  widths.assign(1, w);
  // Each width once: slots beyond a long sequence's fewer ones still hold
  // the sequence before it, so a width can be asked for in two slots.
  for (int t = 0; t < slots && static_cast<int>(widths.size()) < slots; t++) {
    const runWorkspace::windowProducts &kept = run.backgrounds[t];
    const bool made = std::find(widths.begin(), widths.end(), kept.w) != widths.end();
    if (kept.asked && kept.w > 0 && !made) widths.push_back(kept.w);
  }
  std::sort(widths.begin(), widths.end());
  const int n = X.length[seq];
  const int count = static_cast<int>(widths.size());
  double *products[runWorkspace::kBackgroundSlots];
  const double *asked = nullptr;
  for (int t = 0; t < count; t++) {
    runWorkspace::windowProducts &slot = run.backgrounds[t];
    slot.back = X.back[seq].data();
    slot.w = widths[t];
    slot.length = n;
    slot.asked = widths[t] == w;
    runWorkspace::grow(slot.products, static_cast<std::size_t>(n));
    products[t] = slot.products.data();
    if (slot.asked) asked = products[t];
  }
  windowBackgroundProductsOfWidths(X.back[seq].data(), n, widths.data(), count, products);
  const usableRun *noN = X.noN[seq].data();
  for (int t = 0; t < count; t++)
    clearUnusableWindows(noN, widths[t], std::max(n - widths[t] + 1, 0), products[t]);
  // Slots beyond the widths made hold no sequence.
  for (int t = count; t < slots; t++) {
    run.backgrounds[t].back = nullptr;
    run.backgrounds[t].asked = false;
  }
  return asked;
}

}  // namespace

const double *windowBackgrounds(const FASTA &X, int seq, int w, runWorkspace &run) {
  const double *back = X.back[seq].data();
  const int n = X.length[seq];
  const int slots = run.backgroundSlots(n);
  runWorkspace::windowProducts *slot = nullptr;
  bool held = false;  // some slot holds this sequence
  for (int t = 0; t < slots; t++) {
    runWorkspace::windowProducts &kept = run.backgrounds[t];
    if (kept.back == back && kept.length == n) {
      if (kept.w == w) {
        kept.asked = true;
        return kept.products.data();
      }
      held = true;
    }
    if (!slot && kept.back != back) slot = &kept;
  }
  if (!held) return startSequence(X, seq, w, run, slots);
  if (!slot) {
    run.nextBackground = run.nextBackground % slots;
    slot = &run.backgrounds[run.nextBackground];
    run.nextBackground = (run.nextBackground + 1) % slots;
  }
  slot->back = back;
  slot->w = w;
  slot->length = n;
  slot->asked = true;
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
