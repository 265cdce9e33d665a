// The discovery schedule: chains halved by evidence, choices by evidence,
// sites from the posterior.
#include "learning/discovery.h"

#include <algorithm>
#include <chrono>
#include <numeric>

#include "common/settings.h"
#include "learning/evidence_choices.h"
#include "learning/motif_polish.h"
#include "learning/posterior_sites.h"
#include "model/cleanup.h"
#include "model/init.h"
#include "sampler/clubbing.h"
#include "sampler/evidence.h"
#include "sampler/program_moves.h"
#include "sampler/site_moves.h"
#include "sampler/width_moves.h"

namespace {

// Sweeps between two evaluations of a chain's evidence: an evaluation costs
// about one sweep of the motifs that have sites.
constexpr int kCheckEvery = 10;

struct chain {
  explicit chain(const modelStruct &m) : work(makeACopyOfModel(m)), best(makeACopyOfModel(m)) {}
  modelStruct work, best;
  double bestEvidence = 0;
  int sweeps = 0;      // sweeps made
  int sinceBest = 0;   // sweeps since the best state
};

class discovery {
 public:
  discovery(const FASTA &X, std::FILE *fp1, std::FILE *fp2, const structForAllConstants &allCons,
            runWorkspace &run, int initW)
      : X_(X), fp1_(fp1), fp2_(fp2), allCons_(allCons), run_(run), initW_(initW) {}

  // One sweep of the sampler: width moves every tenth sweep when asked,
  // then every site and every membership. With `fixed`, the motifs without
  // sites are left out (no motif is born) and no width changes.
  void sweep(modelStruct &m, int t, bool widths, bool fixed = false) {
    if (widths && t % 10 == 0) {
      for (int k = 0; k < m.numOfMotifs; k++) {
        sampleLeftEnd(X_, m, k, allCons_, run_.seeds);
        resetEmptyMotifWidth(X_, m, k, allCons_);
        sampleRightEnd(X_, m, k, allCons_, run_.seeds);
        resetEmptyMotifWidth(X_, m, k, allCons_);
      }
      clubNonMotifs(X_, m, allCons_, run_);
    }
    for (int i = 0; i < m.numOfSequences; i++) {
      for (int k = 0; k < m.numOfMotifs; k++) {
        if (fixed && isEmptyMotif(m.motifs[k], allCons_)) continue;
        const int changed = samplezAO(X_, m, k, i, 1.0, allCons_, run_);
        resetEmptyMotifWidth(X_, m, k, allCons_);
        if (changed == 1 && m.totMotifs[i] == 0) clubNonMotifsSeq(X_, m, i, allCons_, run_);
      }
      sampleI(X_, m, i, allCons_, run_);
    }
  }

  double evidenceOf(const modelStruct &m) {
    run_.stats.posteriorEvaluations++;
    return evaluateEvidence(X_, m, allCons_, run_, parts_);
  }

  // Sweeps chain c `sweeps` times with width moves, its best state kept by
  // evidence; stops early once `patience` sweeps brought no better state.
  void advance(chain &c, int sweeps, int patience) {
    for (int t = 0; t < sweeps && c.sinceBest < patience; t++) {
      run_.publish(runStatus::kSampling, c.sweeps);
      sweep(c.work, c.sweeps, true);
      c.sweeps++;
      c.sinceBest++;
      run_.stats.phases[0].sweeps++;
      if (c.sweeps % kCheckEvery != 0) continue;
      const double e = evidenceOf(c.work);
      if (fp1_) std::fprintf(fp1_, "%d %lf\n", c.sweeps, e);
      if (e > c.bestEvidence) {
        justCopyModel(c.work, c.best);
        c.bestEvidence = e;
        c.sinceBest = 0;
      }
    }
  }

  // A chain from model m, its evidence known.
  chain start(const modelStruct &m) {
    chain c(m);
    c.bestEvidence = evidenceOf(m);
    return c;
  }

  // Successive halving over the chains: each round sweeps every chain left
  // -c/2 times, then keeps the better half by best evidence (the earlier of
  // equals). Returns the chain left.
  chain &halve(std::vector<chain> &chains) {
    const int round = std::max(allCons_.improve / 2, kCheckEvery);
    std::vector<int> alive(chains.size());
    std::iota(alive.begin(), alive.end(), 0);
    while (alive.size() > 1) {
      for (int c : alive) advance(chains[c], round, round + 1);
      std::stable_sort(alive.begin(), alive.end(), [&](int a, int b) {
        return chains[a].bestEvidence > chains[b].bestEvidence;
      });
      alive.resize((alive.size() + 1) / 2);
      if (fp2_) {
        std::fprintf(fp2_, "chains left:");
        for (int c : alive) std::fprintf(fp2_, " %d (%lf)", c, chains[c].bestEvidence);
        std::fprintf(fp2_, "\n");
      }
    }
    return chains[alive[0]];
  }

  // Sweeps at fixed widths from m, tallying every state.
  void tallyPosterior(modelStruct &m, siteTally &tally) {
    tally.reset(m);
    for (int t = 0; t < allCons_.posteriorSweeps; t++) {
      run_.publish(runStatus::kSiteSweeps, t);
      sweep(m, t, false, true);
      tally.record(X_, m);
    }
    run_.stats.phases[1].sweeps += allCons_.posteriorSweeps;
  }

  void note(const char *what, double e, const modelStruct &m) {
    if (fp2_) {
      // Sweeps, not seconds: the file is the same on every machine.
      std::fprintf(fp2_, "%s (%lld sweeps): evidence %lf; motifs (sites, width):", what,
                   run_.stats.phases[0].sweeps + run_.stats.phases[1].sweeps, e);
      for (int k = 0; k < m.numOfMotifs; k++)
        if (!isEmptyMotif(m.motifs[k], allCons_))
          std::fprintf(fp2_, " %d (%d, %d)", k + 1, motifSites(m.motifs[k], allCons_),
                       m.motifs[k].w);
      std::fprintf(fp2_, "\n");
      std::fflush(fp2_);
    }
  }

  evidenceParts parts_;

 private:
  const FASTA &X_;
  std::FILE *fp1_, *fp2_;
  const structForAllConstants &allCons_;
  runWorkspace &run_;
  int initW_;
};

}  // namespace

modelStruct discoverModel(const FASTA &X, modelStruct &eModel, std::FILE *fp1, std::FILE *fp2,
                          const structForAllConstants &allCons, runWorkspace &run,
                          const std::vector<seededMotif> &seeded) {
  const auto begin = std::chrono::steady_clock::now();
  run.stats = LearnStats();
  run.reserve(X, eModel);
  const int initW = eModel.motifs.empty() ? allCons.initw : eModel.motifs[0].w;
  discovery d(X, fp1, fp2, allCons, run, initW);

  // 1. Chains, halved by evidence; the last one goes on until it settles.
  std::vector<chain> chains;
  chains.push_back(d.start(eModel));
  for (int c = 1; c < allCons.chains; c++)
    chains.push_back(d.start(initializeRandomModel(X, allCons, run.seeds)));
  chain &last = d.halve(chains);
  last.sinceBest = 0;
  d.advance(last, std::max(allCons.iter - last.sweeps, 0), allCons.improve);
  modelStruct model = makeACopyOfModel(last.best);
  double e = last.bestEvidence;
  // The chains' models (two each) are not read again: freed here, they make
  // room for the copies the choices and the posterior sweeps make.
  std::vector<chain>().swap(chains);
  d.note("sampling", e, model);

  // 2. Choices on the best state, then more sweeps from it and the choices
  // again: the motifs the posterior sweeps follow are settled first, so
  // that no site goes back and forth between two copies.
  evidenceChooser choose(X, model, allCons, run, initW);
  if (fp2)
    for (const seededMotif &s : seeded)
      std::fprintf(fp2, "seeded motif: width %d, %zu sites, log10 p %.2f\n", s.width,
                   s.alignment.sites.size(), s.log10p);
  auto chooseMotifs = [&](modelStruct &m, double current, const char *what) {
    cleanUp(X, m, initW, allCons);
    current = choose.evidenceOf(m);
    current = choose.offerSeeded(m, seeded, current);
    current = choose.mergeCopies(m, current);
    current = choose.dropMotifs(m, current);
    current = choose.chooseWidths(m, current);
    d.note(what, current, m);
    return current;
  };
  e = chooseMotifs(model, e, "seeded motifs, copies, motifs and widths chosen");
  chain refine = d.start(model);
  d.advance(refine, std::max(allCons.iter, allCons.improve), allCons.improve);
  d.note("sampling again", refine.bestEvidence, refine.best);
  chooseMotifs(refine.best, refine.bestEvidence, "chosen again");

  // 3. Sites from the posterior.
  siteTally tally;
  if (allCons.posteriorSweeps > 0) {
    modelStruct m = makeACopyOfModel(refine.best);
    d.tallyPosterior(m, tally);
  }
  modelStruct reported = allCons.posteriorSweeps > 0
                             ? posteriorModel(X, refine.best, tally, allCons)
                             : makeACopyOfModel(refine.best);
  cleanUp(X, reported, initW, allCons);
  e = choose.evidenceOf(reported);
  d.note("sites from the posterior", e, reported);
  // A motif of the best state that the posterior sweeps let go of (a weak
  // motif in few sequences can die out of a chain) comes back with its
  // sites when the evidence says the model is better for it.
  e = choose.restoreMotifs(reported, refine.best, e);
  d.note("motifs the sweeps let go of, weighed", e, reported);

  // 4. Copies, motifs and programs.
  e = choose.mergeCopies(reported, e);
  e = choose.dropMotifs(reported, e);
  e = choose.chooseWidths(reported, e, columnSites::chosenWithout);
  e = choose.dropInsignificant(reported, e);
  // The motifs the shuffles called real, polished on the evidence, then
  // their widths again for the sites they gained; the programs are chosen
  // on the polished sites. Polished after the significance test, which
  // compares a motif with the optima of the same search in shuffles: a
  // polish the shuffles' motifs did not get would let a chance motif
  // through.
  if (allCons.polishMotifs == 1) {
    e = polishMotifs(X, reported, e, allCons, run, fp2);
    e = choose.chooseWidths(reported, e, columnSites::chosenWithout);
    d.note("motifs polished", e, reported);
  }
  e = choose.choosePrograms(reported, e);
  d.note("programs chosen", e, reported);
  run.stats.totalSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return reported;
}
