// Whole-model choices by the evidence: motifs dropped, copies merged, seeded
// motifs offered, programs chosen.
#include "learning/evidence_choices.h"

#include <algorithm>
#include <cmath>

#include "common/settings.h"
#include "learning/edge_columns.h"
#include "sampler/program_mixture.h"
#include "model/edits.h"
#include "sampler/free_windows.h"
#include "model/cleanup.h"
#include "model/init.h"
#include "search/alignment.h"
#include "search/motif_core.h"
#include "search/motif_statistics.h"
#include "search/significance.h"
#include "sampler/clubbing.h"
#include "sampler/program_moves.h"
#include "sampler/site_moves.h"
#include "sampler/width_moves.h"

namespace {

// Matrices whose informative cores align at this mean column correlation
// are near-copies worth a merge.
constexpr double kCopyCorrelation = 0.7;
constexpr int kCopyOverlap = 4;
// Sweeps of program moves for each program count tried.
constexpr int kProgramSweeps = 50;
// Program counts in a row that bring no gain before the exploration stops.
constexpr int kProgramCountPatience = 2;
// Passes of program reassignment at most.
constexpr int kReassignPasses = 20;
// A motif overlapped on this share of its sites by a seeded motif is one of
// its partial copies.
constexpr double kCopyShare = 0.25;

int sitesOf(const modelStruct &model, int k) {
  int n = 0;
  for (int i = 0; i < model.numOfSequences; i++) n += model.z[i][k] >= 0;
  return n;
}

// The stored start of a seeded motif's site.
int seededStart(const FASTA &X, const AlignedSite &site, int w) {
  return site.reverse && X.revFlag == 1 ? X.length[site.seq] - site.pos - w : site.pos;
}

// Forward-strand interval of a stored window.
void forwardSpan(const FASTA &X, int seq, int start, int w, int &lo, int &hi) {
  const int fl = X.revFlag == 1 ? (X.length[seq] - 1) / 2 : X.length[seq];
  lo = start > fl ? X.length[seq] - start - w : start;
  hi = lo + w - 1;
}

int firstEmptyMotif(const modelStruct &model, const structForAllConstants &allCons) {
  for (int k = 0; k < model.numOfMotifs; k++)
    if (isEmptyMotif(model.motifs[k], allCons)) return k;
  return -1;
}

// Puts the sites (stored starts) into empty slot k at width w where their
// windows are free; returns how many it placed.
int placeSites(const FASTA &X, modelStruct &model, int k, int w,
               const std::vector<std::pair<int, int>> &sites,
               const structForAllConstants &allCons) {
  emptyMotif(X, model, k, w, allCons);
  int placed = 0;
  for (const auto &[seq, start] : sites) {
    if (!windowIsFree(X, model, seq, k, start)) continue;
    moveSite(X, model, seq, k, start, allCons);
    placed++;
  }
  return placed;
}

}  // namespace

evidenceChooser::evidenceChooser(const FASTA &X, const modelStruct &shape,
                                 const structForAllConstants &allCons, runWorkspace &run,
                                 int initW)
    : X(X), allCons(allCons), run(run), initW(initW), candidate(makeACopyOfModel(shape)),
      chosen(makeACopyOfModel(shape)) {}

void evidenceChooser::weigh(double score, double &bestScore) {
  if (score <= bestScore) return;
  bestScore = score;
  justCopyModel(candidate, chosen);
}

bool evidenceChooser::takeCandidate(modelStruct &model, double score, double &current) {
  if (score <= current) return false;
  justCopyModel(candidate, model);
  current = score;
  return true;
}

bool evidenceChooser::adopt(modelStruct &model, double bestScore, double &current) {
  if (bestScore <= current) return false;
  justCopyModel(chosen, model);
  current = bestScore;
  return true;
}

double evidenceChooser::evidenceOf(const modelStruct &model) {
  run.stats.posteriorEvaluations++;
  return evaluateEvidence(X, model, allCons, run, parts);
}

double evidenceChooser::dropMotifs(modelStruct &model, double current) {
  for (bool dropped = true; dropped;) {
    dropped = false;
    int bestK = -1;
    double bestScore = current;
    for (int k = 0; k < model.numOfMotifs; k++) {
      if (isEmptyMotif(model.motifs[k], allCons)) continue;
      justCopyModel(model, candidate);
      emptyMotif(X, candidate, k, initW, allCons);
      const double without = evidenceOf(candidate);
      if (without > bestScore) {
        bestScore = without;
        bestK = k;
      }
    }
    if (bestK >= 0) {
      emptyMotif(X, model, bestK, initW, allCons);
      current = bestScore;
      dropped = true;
    }
  }
  return current;
}

double evidenceChooser::chooseWidths(modelStruct &model, double current, columnSites edges) {
  for (int k = 0; k < model.numOfMotifs; k++) {
    if (isEmptyMotif(model.motifs[k], allCons)) continue;
    // Edge columns whose bases do not pay for a column of their own go first,
    // though the evidence would keep them, and no extension adds one.
    const bool trimEdges = allCons.trimEdges == 1;
    if (trimEdges && trimFlatEdges(X, model, k, edges, allCons, run) > 0) current = evidenceOf(model);
    // Then the informative core at once: flanks of several uninformative
    // columns are rarely shed one column at a time, each step alone within
    // the noise.
    const ColumnMatrix counts = siteCounts(model.motifs[k], allCons);
    const MotifCore core = informativeCore(counts);
    const int left = core.first, right = model.motifs[k].w - 1 - core.last;
    if (core.last >= core.first && core.last - core.first + 1 >= model.minW &&
        left + right > 0) {
      justCopyModel(model, candidate);
      for (int t = 0; t < left; t++) shrinkMotif(X, candidate, k, motifEnd::left, allCons);
      for (int t = 0; t < right; t++) shrinkMotif(X, candidate, k, motifEnd::right, allCons);
      const double score = evidenceOf(candidate);
      takeCandidate(model, score, current);
    }
    for (bool changed = true; changed;) {
      changed = false;
      double bestScore = current;
      // 0, 1: one column fewer at the first or last column; 2, 3: one more.
      for (int option = 0; option < 4; option++) {
        const int w = model.motifs[k].w;
        const bool left = option % 2 == 0;
        if (option < 2 ? w <= model.minW : w >= model.maxW) continue;
        justCopyModel(model, candidate);
        if (option < 2)
          shrinkMotif(X, candidate, k, left ? motifEnd::left : motifEnd::right, allCons);
        else
          extendMotif(X, candidate, k, left ? motifEnd::left : motifEnd::right, allCons);
        if (isEmptyMotif(candidate.motifs[k], allCons)) continue;
        if (option >= 2 && trimEdges &&
            !columnPays(X, candidate, k, left ? 0 : w, edges, allCons, run))
          continue;
        const double score = evidenceOf(candidate);
        weigh(score, bestScore);
      }
      changed = adopt(model, bestScore, current);
    }
  }
  return current;
}

double evidenceChooser::mergeCopies(modelStruct &model, double current) {
  for (bool merged = true; merged;) {
    merged = false;
    std::vector<ColumnMatrix> cores(model.numOfMotifs);
    for (int k = 0; k < model.numOfMotifs; k++) {
      if (isEmptyMotif(model.motifs[k], allCons)) continue;
      const ColumnMatrix counts = siteCounts(model.motifs[k], allCons);
      cores[k] = coreColumns(counts, informativeCore(counts));
    }
    for (int a = 0; a < model.numOfMotifs && !merged; a++)
      for (int b = 0; b < model.numOfMotifs && !merged; b++) {
        if (a == b || cores[a].empty() || cores[b].empty()) continue;
        const int overlap = std::min<int>(
            {kCopyOverlap, static_cast<int>(cores[a].size()), static_cast<int>(cores[b].size())});
        if (alignMotifs(cores[a], cores[b], overlap).correlation < kCopyCorrelation) continue;
        // a takes b's sequences: its best free window in each, or none.
        justCopyModel(model, candidate);
        std::vector<int> taken;
        for (int i = 0; i < candidate.numOfSequences; i++)
          if (candidate.z[i][b] >= 0) taken.push_back(i);
        emptyMotif(X, candidate, b, initW, allCons);
        for (int i : taken)
          if (candidate.z[i][a] < 0) pickBestz(X, candidate, a, i, allCons, run);
        merged = takeCandidate(model, evidenceOf(candidate), current);
      }
  }
  return current;
}

double evidenceChooser::offer(modelStruct &model, const offeredMotif &motif, int slot,
                              double current) {
  if (motif.sites.empty()) return current;
  // The motifs the offered one overlaps on a good share of their sites.
  std::vector<int> overlapped(model.numOfMotifs, 0);
  for (const auto &[seq, start] : motif.sites) {
    int lo = 0, hi = 0;
    forwardSpan(X, seq, start, motif.width, lo, hi);
    for (int k = 0; k < model.numOfMotifs; k++) {
      const int z = model.z[seq][k];
      if (z < 0) continue;
      int a = 0, b = 0;
      forwardSpan(X, seq, z, model.motifs[k].w, a, b);
      overlapped[k] += a <= hi && b >= lo;
    }
  }
  double bestScore = current;
  for (bool replace : {false, true}) {
    justCopyModel(model, candidate);
    if (replace) {
      bool any = false;
      for (int k = 0; k < model.numOfMotifs; k++) {
        const int n = sitesOf(model, k);
        if (n > 0 && overlapped[k] >= kCopyShare * n) {
          emptyMotif(X, candidate, k, initW, allCons);
          any = true;
        }
      }
      if (!any) continue;
    }
    const int k = slot >= 0 && isEmptyMotif(candidate.motifs[slot], allCons)
                      ? slot
                      : firstEmptyMotif(candidate, allCons);
    if (k < 0) continue;
    if (placeSites(X, candidate, k, motif.width, motif.sites, allCons) <
        std::max(allCons.minsites, 1))
      continue;
    const double score = evidenceOf(candidate);
    weigh(score, bestScore);
  }
  adopt(model, bestScore, current);
  return current;
}

double evidenceChooser::offerSeeded(modelStruct &model, const std::vector<seededMotif> &seeded,
                                    double current) {
  for (const seededMotif &s : seeded) {
    offeredMotif motif{s.width, {}};
    for (const AlignedSite &site : s.alignment.sites)
      motif.sites.emplace_back(site.seq, seededStart(X, site, s.width));
    current = offer(model, motif, -1, current);
  }
  return current;
}

double evidenceChooser::restoreMotifs(modelStruct &model, const modelStruct &from,
                                      double current) {
  int tested = 0;
  for (int k = 0; k < from.numOfMotifs; k++) tested += !isEmptyMotif(from.motifs[k], allCons);
  const CodeSequences seqs = forwardSequences(X);
  for (int k = 0; k < model.numOfMotifs; k++) {
    if (isEmptyMotif(from.motifs[k], allCons) || !isEmptyMotif(model.motifs[k], allCons)) continue;
    // Brought back against the sweeps, a motif must stand out of the
    // shuffles as far as an offered seeded motif: on motif-free sets the
    // sweeps let go of every motif, and the evidence alone brought chance
    // ones back.
    const MotifSignificance s =
        motifSignificance(seqs, allCons.rev == 1, siteCounts(from.motifs[k], allCons),
                          motifSites(from.motifs[k], allCons), NullSearch{}, run.seeds);
    if (log10Expected(s.log10p, tested) >= std::log10(kSeededMotifLevel)) continue;
    offeredMotif motif{from.motifs[k].w, {}};
    for (int i = 0; i < from.numOfSequences; i++)
      if (from.z[i][k] >= 0) motif.sites.emplace_back(i, from.z[i][k]);
    current = offer(model, motif, k, current);
  }
  return current;
}

double evidenceChooser::dropInsignificant(modelStruct &model, double current) {
  int tested = 0;
  for (int k = 0; k < model.numOfMotifs; k++) tested += !isEmptyMotif(model.motifs[k], allCons);
  if (tested == 0) return current;
  const CodeSequences seqs = forwardSequences(X);
  bool dropped = false;
  for (int k = 0; k < model.numOfMotifs; k++) {
    if (isEmptyMotif(model.motifs[k], allCons)) continue;
    const MotifSignificance s =
        motifSignificance(seqs, allCons.rev == 1, siteCounts(model.motifs[k], allCons),
                          motifSites(model.motifs[k], allCons), NullSearch{}, run.seeds);
    if (isSignificant(s.log10p, tested)) continue;
    emptyMotif(X, model, k, initW, allCons);
    dropped = true;
  }
  return dropped ? evidenceOf(model) : current;
}

programMixtureData evidenceChooser::mixtureData(const modelStruct &model) const {
  return programMixtureOf(model, parts.logPlaces, allCons);
}

double evidenceChooser::programEvidence(const modelStruct &model) const {
  // The sites are those parts was filled for: only the programs changed.
  const double total = evidenceFromPlaces(model, parts.logPlaces, allCons);
  // Each program in use pays ln N: a sequence's evidence takes its own
  // program's counts out but not a twin's, so two programs of the same
  // make-up score as one, give or take the noise, and would both stay.
  int used = 0;
  for (int p = 0; p < model.numOfRegProgs; p++) used += !isEmptyProgram(model, p, allCons);
  return total - used * std::log(static_cast<double>(model.numOfSequences));
}

double evidenceChooser::explorePrograms(modelStruct &model, double current) {
  const int slots = model.numOfRegProgs;
  modelStruct work = makeACopyOfModel(model);
  int stale = 0;
  for (int count = 1; count <= slots && stale < kProgramCountPatience; count++) {
    justCopyModel(model, work);
    drawPrograms(X, work, count, allCons, run.seeds);
    justCopyModel(work, candidate);
    double best = programEvidence(work);
    for (int t = 0; t < kProgramSweeps && count > 1; t++) {
      for (int i = 0; i < work.numOfSequences; i++) sampleIlimitedProgs(X, work, i, count, allCons, run);
      run.stats.phases[4].sweeps++;
      const double e = programEvidence(work);
      if (e > best) {
        justCopyModel(work, candidate);
        best = e;
      }
    }
    if (best > current) {
      justCopyModel(candidate, model);
      current = best;
      stale = 0;
    } else {
      stale++;
    }
  }
  return current;
}

double evidenceChooser::mergeAndSplitPrograms(modelStruct &model, double current) {
  const int R = model.numOfRegProgs;
  for (bool changed = true; changed;) {
    changed = false;
    double bestScore = current;
    // Merges: every member of q into p.
    for (int p = 0; p < R; p++)
      for (int q = p + 1; q < R; q++) {
        if (isEmptyProgram(model, p, allCons) || isEmptyProgram(model, q, allCons)) continue;
        justCopyModel(model, candidate);
        for (int i = 0; i < candidate.numOfSequences; i++)
          if (candidate.I[i] == q) moveToProgram(X, candidate, i, p, allCons);
        const double e = programEvidence(candidate);
        weigh(e, bestScore);
      }
    // Splits: the members of p without motif k's site into an empty program.
    int empty = -1;
    for (int p = 0; p < R && empty < 0; p++)
      if (isEmptyProgram(model, p, allCons)) empty = p;
    for (int p = 0; p < R && empty >= 0; p++) {
      if (isEmptyProgram(model, p, allCons)) continue;
      for (int k = 0; k < model.numOfMotifs; k++) {
        if (isEmptyMotif(model.motifs[k], allCons)) continue;
        justCopyModel(model, candidate);
        int moved = 0, stayed = 0;
        for (int i = 0; i < candidate.numOfSequences; i++) {
          if (candidate.I[i] != p) continue;
          if (candidate.z[i][k] < 0) {
            moveToProgram(X, candidate, i, empty, allCons);
            moved++;
          } else {
            stayed++;
          }
        }
        if (moved == 0 || stayed == 0) continue;
        const double e = programEvidence(candidate);
        weigh(e, bestScore);
      }
    }
    changed = adopt(model, bestScore, current);
  }
  return current;
}

// Each sequence moves to the program of its largest term, pass after pass
// until none moves: its own presence weighs in through its sums over the
// windows, so a sequence whose site is weak still goes where its windows
// say.
void evidenceChooser::moveToLargestTerms(modelStruct &model) {
  for (int pass = 0; pass < kReassignPasses; pass++) {
    int moved = 0;
    for (int i = 0; i < model.numOfSequences; i++) {
      int best = model.I[i];
      double top = programTerm(model, i, best, parts.logPlaces[i], allCons);
      for (int p = 0; p < model.numOfRegProgs; p++) {
        const double t = programTerm(model, i, p, parts.logPlaces[i], allCons);
        if (t > top) {
          top = t;
          best = p;
        }
      }
      if (best != model.I[i]) {
        moveToProgram(X, model, i, best, allCons);
        moved++;
      }
    }
    if (moved == 0) break;
  }
}

// With the expected presences the programs are fitted as a mixture
// instead: a pass of largest terms counts each share from the members it
// kept, so a program that lost a few members without a reported site holds
// its motifs in more of the rest and pushes out more in the next pass.
void evidenceChooser::fitPrograms(modelStruct &model, siteFreeStart start) {
  const std::vector<int> labels = fitProgramMixture(mixtureData(model), start);
  for (int i = 0; i < model.numOfSequences; i++)
    if (labels[i] != model.I[i]) moveToProgram(X, model, i, labels[i], allCons);
}

double evidenceChooser::reassignPrograms(modelStruct &model, double current) {
  justCopyModel(model, candidate);
  if (allCons.expectedPresence == 1)
    fitPrograms(candidate);
  else
    moveToLargestTerms(candidate);
  const double e = programEvidence(candidate);
  takeCandidate(model, e, current);
  return current;
}

double evidenceChooser::choosePrograms(modelStruct &model, double current) {
  evidenceOf(model);
  current = programEvidence(model);
  current = explorePrograms(model, current);
  current = mergeAndSplitPrograms(model, current);
  current = reassignPrograms(model, current);
  current = mergeAndSplitPrograms(model, current);
  removeSmallProgsCompletely(X, model, allCons.minseqs, allCons, run.seeds);
  const double chosen = evidenceOf(model);
  if (allCons.likeliestPrograms == 1) {
    // The evidence chose how many programs there are and what marks each;
    // the program a sequence is reported in is its likeliest under the
    // mixture fitted to them. The evidence of hard labels cannot place the
    // sequences without sites: it is highest where they fill one program,
    // a split the mixture fits no better than any other, and the
    // likeliest programs score lower by it (by about ten nats on 300
    // sequences in two programs marked by a motif each), their shares
    // counted from members sorted by their sites. So the run keeps the
    // evidence of the programs as chosen. The rows of ln S in parts are
    // the model's: only programs changed. A program the fit leaves below
    // -C is dissolved and the fit made again on the programs left, so that
    // its members too go where they are likeliest.
    for (int round = 0; round < model.numOfRegProgs; round++) {
      fitPrograms(model, siteFreeStart::even);
      if (removeSmallProgsCompletely(X, model, allCons.minseqs, allCons, run.seeds) == 0) break;
    }
    run.stats.chosenProgramsEvidence = chosen;
  }
  return chosen;
}
