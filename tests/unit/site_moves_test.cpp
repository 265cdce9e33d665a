// Site moves: invariants after every move, the sampled distribution against
// the stated formula, the greedy pick's ties and exclusions, eviction, the
// warnings and the zero-sum stop, and wide motifs with many sites.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <unistd.h>

#include "common/random.h"
#include "model/consistency.h"
#include "model/edits.h"
#include "model/placement.h"
#include "models.h"
#include "references.h"
#include "move_support.h"
#include "sampler/posterior.h"
#include "sampler/site_moves.h"

using testsupport::modelFromStarts;

namespace {

// Normalised copy of siteWeights' output.
std::vector<double> normalisedSiteWeights(const FASTA &X, const modelStruct &model, int mot,
                                          int seq, double probY, double probN, bool inLogs) {
  std::vector<double> w(X.length[seq] + 1);
  runWorkspace run;
  double sum = siteWeights(X, model, mot, seq, probY, probN, w.data(), run, inLogs);
  for (double &v : w) {
    EXPECT_TRUE(std::isfinite(v));
    v /= sum;
  }
  return w;
}

// Draws samplezAO `draws` times from the same state and returns the
// frequency of every slot (slot n: no site).
std::vector<double> samplezFrequencies(const FASTA &X, const modelStruct &start, int mot, int seq,
                                       double temp, const structForAllConstants &allCons,
                                       int draws, unsigned int seed) {
  modelStruct model = makeACopyOfModel(start);
  const int n = X.length[seq];
  std::vector<double> freq(n + 1, 0);
  runWorkspace run(seed);
  for (int d = 0; d < draws; d++) {
    justCopyModel(start, model);
    int changed = samplezAO(X, model, mot, seq, temp, allCons, run);
    int z = model.z[seq][mot];
    EXPECT_EQ(changed, z != start.z[seq][mot] ? 1 : 0);
    freq[z < 0 ? n : z] += 1.0 / draws;
  }
  return freq;
}

void expectFrequencies(const std::vector<double> &freq, const std::vector<double> &probs,
                       int draws) {
  ASSERT_EQ(freq.size(), probs.size());
  for (size_t i = 0; i < probs.size(); i++)
    EXPECT_NEAR(freq[i], probs[i], testsupport::frequencyBound(probs[i], draws))
        << "slot " << i << " of " << probs.size() - 1;
}

// The collapsed site update the direct way: raw count products over the
// window table, no site at total^w * probN / probY, one weighted draw.
// Returns the chosen slot (n for no site) and leaves the model untouched;
// for widths and site numbers whose powers stay finite.
int plainSiteDraw(const FASTA &X, const modelStruct &start, int mot, int seq, double temp,
                  const structForAllConstants &allCons, seedWord &seeds) {
  modelStruct m = makeACopyOfModel(start);
  const int n = X.length[seq], j = m.I[seq];
  const double L = X.nonRepLength[seq] ? X.nonRepLength[seq] : 1;
  double probY, probN;
  if (m.z[seq][mot] >= 0) {
    removeMotifCounts(X, m, mot, seq, allCons);
    m.z[seq][mot] = -1;
    probY = (m.VPcounts[j][mot] - 1) / L;
    probN = m.VAcounts[j][mot] / temp;
  } else {
    probY = m.VPcounts[j][mot] / L;
    probN = (m.VAcounts[j][mot] - 1) / temp;
  }
  probN = std::pow(m.motifs[mot].total, m.motifs[mot].w) * probN / probY;
  std::vector<double> q(n + 1, 0);
  double sum = 0;
  for (int i = 0; i < n; i++) {
    m.z[seq][mot] = i;
    const double a = testsupport::scorePieceByMotifAO(X, m, mot, seq);
    if (a != 0) sum += q[i] = a / scorePieceByTable(m, mot, seq, i, X);
    m.z[seq][mot] = -1;
  }
  sum += q[n] = probN;
  return weightedDraw(q.data(), n + 1, sum, seeds);
}

}  // namespace

// Every move keeps the model consistent, sites apart, the return value
// honest, and touches other motifs only by evicting them.
TEST(SiteMoves, EveryMoveKeepsTheModelConsistent) {
  for (const testsupport::RandomModelOptions &c : testsupport::propertyCases()) {
    for (unsigned int seed = 1; seed <= 4; seed++) {
      testsupport::RandomModelCase s = testsupport::buildRandomModel(c, seed * 7919);
      SCOPED_TRACE(c.name + ", seed " + std::to_string(seed * 7919));
      ASSERT_EQ(checkConsistency(s.X, s.model, s.allCons), 1);
      modelStruct before = makeACopyOfModel(s.model);
      runWorkspace run(seed);
      std::mt19937 pick(seed);
      for (int step = 0; step < 1000; step++) {
        const int seq = pick() % s.model.numOfSequences;
        const int mot = pick() % s.model.numOfMotifs;
        justCopyModel(s.model, before);
        const bool greedy = step % 4 == 3;
        int changed = greedy ? pickBestz(s.X, s.model, mot, seq, s.allCons, run)
                             : samplezAO(s.X, s.model, mot, seq, 1.0, s.allCons, run);
        ASSERT_EQ(checkConsistency(s.X, s.model, s.allCons), 1)
            << (greedy ? "pickBestz" : "samplezAO") << " step " << step;
        ASSERT_EQ(testsupport::sitesApartViolation(s.X, s.model), "") << "step " << step;
        ASSERT_EQ(changed, s.model.z[seq][mot] != before.z[seq][mot] ? 1 : 0);
        for (int i = 0; i < s.model.numOfSequences; i++)
          for (int k = 0; k < s.model.numOfMotifs; k++) {
            if (i == seq && k == mot) continue;
            const bool evicted = !greedy && i == seq && s.model.z[i][k] == -1;
            if (!evicted) {
              ASSERT_EQ(s.model.z[i][k], before.z[i][k]) << "seq " << i << " motif " << k;
            }
          }
        ASSERT_EQ(s.model.I, before.I);
      }
    }
  }
}

// The slots are drawn with the stated probabilities: positions on both
// strands (windows over other sites included), the no-site slot, temp.
TEST(SiteMoves, SamplezDrawsFromTheStatedDistribution) {
  auto allCons = testsupport::smallSettings(2, 2, 1, 2, 3, 10);
  FASTA X = testsupport::storeFromSequences(
      {"ACGTTAGNCA", "ACGAAT", "TCGAGG", "ACCATGT", "GGCATTA"}, allCons);
  // Sequence 0 (stored 21 long): motif 0 on the reverse strand, motif 1
  // forward; the other sequences give the motifs their counts.
  std::vector<std::vector<int>> z = {{17, 4}, {0, -1}, {1, -1}, {0, 3}, {-1, 1}};
  modelStruct model = modelFromStarts(X, allCons, z, {0, 0, 1, 0, 0});
  ASSERT_EQ(checkConsistency(X, model, allCons), 1);
  const int draws = 40000;
  struct row {
    int mot, seq;
    double temp;
  } rows[] = {{0, 0, 1.0}, {0, 4, 1.0}, {1, 0, 2.5}, {0, 2, 1.0}};
  for (const row &r : rows) {
    SCOPED_TRACE("motif " + std::to_string(r.mot) + " seq " + std::to_string(r.seq));
    std::vector<double> probs =
        testsupport::referenceSiteProbabilities(X, model, r.mot, r.seq, r.temp, allCons);
    double reverseMass = 0;
    for (int i = (X.length[r.seq] + 1) / 2; i < X.length[r.seq]; i++) reverseMass += probs[i];
    EXPECT_GT(reverseMass, 0.001);
    EXPECT_GT(probs.back(), 0.01);
    expectFrequencies(samplezFrequencies(X, model, r.mot, r.seq, r.temp, allCons, draws, 99),
                      probs, draws);
  }
}

// Draw for draw, the move picks the slot the plain weighted draw over the
// raw-count weights picks from the same seed word, and uses the generator as
// often: runs stay reproducible across the rescaling of the weights.
TEST(SiteMoves, SamplezMatchesThePlainDrawDrawForDraw) {
  for (const testsupport::RandomModelOptions &c : testsupport::propertyCases()) {
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 4242);
    SCOPED_TRACE(c.name);
    runWorkspace run(17);
    std::mt19937 pick(5);
    for (int step = 0; step < 1500; step++) {
      const int seq = pick() % s.model.numOfSequences;
      const int mot = pick() % s.model.numOfMotifs;
      const double temp = step % 3 == 0 ? 2.5 : 1.0;
      seedWord plainSeeds = run.seeds;
      const int slot = plainSiteDraw(s.X, s.model, mot, seq, temp, s.allCons, plainSeeds);
      const std::uint64_t calls = run.seeds.draws;
      samplezAO(s.X, s.model, mot, seq, temp, s.allCons, run);
      ASSERT_EQ(run.seeds.draws - calls, 1u) << "step " << step;
      ASSERT_EQ(run.seeds, plainSeeds) << "step " << step;
      ASSERT_EQ(s.model.z[seq][mot], slot == s.X.length[seq] ? -1 : slot) << "step " << step;
    }
  }
}

// The plain weights and the logarithmic ones agree on random models at
// every width, and both match the stated formula.
TEST(SiteMoves, PlainAndLogWeightsAgree) {
  for (const testsupport::RandomModelOptions &c : testsupport::propertyCases()) {
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 31);
    SCOPED_TRACE(c.name);
    const modelStruct &m = s.model;
    for (int seq = 0; seq < m.numOfSequences; seq++)
      for (int mot = 0; mot < m.numOfMotifs; mot++) {
        if (m.z[seq][mot] >= 0) continue;  // siteWeights expects the site out
        const int j = m.I[seq];
        const double L = s.X.nonRepLength[seq] ? s.X.nonRepLength[seq] : 1;
        const double probY = m.VPcounts[j][mot] / L, probN = m.VAcounts[j][mot] - 1;
        auto plain = normalisedSiteWeights(s.X, m, mot, seq, probY, probN, false);
        auto logs = normalisedSiteWeights(s.X, m, mot, seq, probY, probN, true);
        auto reference = testsupport::referenceSiteProbabilities(s.X, m, mot, seq, 1.0, s.allCons);
        for (size_t i = 0; i < plain.size(); i++) {
          ASSERT_NEAR(plain[i], logs[i], 1e-12) << "seq " << seq << " motif " << mot;
          ASSERT_NEAR(plain[i], reference[i], 1e-12) << "seq " << seq << " motif " << mot;
        }
      }
  }
}

// The plain weights window by window as they are defined: each window's
// even and odd columns in two chains, in column order, frequencies over
// background; then the no-site weight, and their sum.
std::vector<double> windowByWindowWeights(const FASTA &X, const countStruct &motif, int seq,
                                          double noSite, double &sum) {
  const int n = X.length[seq], w = motif.w;
  std::vector<double> weights(n + 1, 0.0);
  sum = 0;
  for (int i = 0; i + w <= n; i++) {
    if (X.noN[seq][i] < w) continue;
    double f[2] = {1, 1}, b[2] = {1, 1};
    for (int j = 0; j < w; j++) {
      const double c = motif.counts[X.seq[seq][i + j]][j];
      f[j % 2] *= c > 0 ? c / motif.total : 0.0;
      b[j % 2] *= X.back[seq][i + j];
    }
    weights[i] = (f[0] * f[1]) / (b[0] * b[1]);
    sum += weights[i];
  }
  weights[n] = noSite;
  sum += noSite;
  return weights;
}

// The fast weights are the defined ones to the last bit, at every width and
// wherever N runs cut the windows, while one workspace serves many
// sequences and more widths than it keeps background products for, in
// either order of visits; long sequences, which get fewer entries, too.
TEST(SiteMoves, PlainWeightsAreTheWindowByWindowProducts) {
  std::vector<testsupport::RandomModelOptions> cases = testsupport::propertyCases();
  testsupport::RandomModelOptions longOnes = testsupport::movesOptions();
  longOnes.name = "long sequences";
  longOnes.numOfSequences = 2;
  longOnes.minLength = 30000;
  longOnes.length = 40000;
  longOnes.maxw = 12;
  cases.push_back(longOnes);
  for (const testsupport::RandomModelOptions &c : cases) {
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 77);
    SCOPED_TRACE(c.name);
    modelStruct &m = s.model;
    std::mt19937 rng(9);
    runWorkspace run;
    std::vector<double> weights;
    auto check = [&](int seq, int w) {
      countStruct &motif = m.motifs[0];
      motif.w = w;
      motif.total = 0;
      for (int j = 0; j < w; j++) {
        double column = 0;
        for (int b = 0; b < 4; b++) column += motif.counts[b][j] = 0.1 + rng() % 7;
        motif.total = std::max(motif.total, column);
      }
      const int n = s.X.length[seq];
      weights.assign(n + 1, -1.0);
      const double sum = siteWeights(s.X, m, 0, seq, 0.25, 3.0, weights.data(), run);
      double expectedSum;
      const std::vector<double> expected = windowByWindowWeights(s.X, motif, seq, 12.0, expectedSum);
      for (int i = 0; i <= n; i++)
        ASSERT_EQ(weights[i], expected[i]) << "seq " << seq << " width " << w << " slot " << i;
      // The sum is associated in lanes: equal to rounding.
      ASSERT_NEAR(sum, expectedSum, 1e-12 * expectedSum) << "seq " << seq << " width " << w;
    };
    for (int w = 1; w <= c.maxw; w++)
      for (int seq = 0; seq < m.numOfSequences; seq++) check(seq, w);
    for (int seq = 0; seq < m.numOfSequences; seq++)
      for (int pass = 0; pass < 2; pass++)
        for (int w = 1; w <= c.maxw; w++) check(seq, pass ? c.maxw + 1 - w : w);
  }
}

// Width 200 with 2,000 sites: total^w overflows a double, yet the weights
// stay finite and the draw follows the stated distribution, with the
// no-site slot holding its share, on one strand and on both.
TEST(SiteMoves, WideMotifWithManySitesDrawsCorrectly) {
  const int sites = 2000, width = 200, length = 230;
  for (int rev : {0, 1}) {
    SCOPED_TRACE(rev ? "both strands" : "one strand");
    auto allCons = testsupport::smallSettings(2, 1, 1, 2, width, width);
    allCons.rev = rev;
    allCons.backorder = 0;
    std::mt19937 rng(2024 + rev);
    std::vector<std::string> seqs;
    for (int i = 0; i < sites + 2; i++) seqs.push_back(testsupport::randomDNA(rng, length));
    std::vector<std::vector<int>> z(seqs.size(), std::vector<int>{-1});
    for (int i = 2; i < sites + 2; i++) z[i][0] = rng() % (length - width + 1);
    // Sequence 0 sits alone in program 1, so its prior of carrying the
    // motif is small and the no-site slot gets a real share.
    std::vector<int> I(seqs.size(), 0);
    I[0] = 1;

    // Sites at random windows: every column near a quarter for each base.
    {
      FASTA X = testsupport::storeFromSequences(seqs, allCons);
      modelStruct model = modelFromStarts(X, allCons, z, I);
      ASSERT_TRUE(std::isinf(std::pow(model.motifs[0].total, double(width))));
      ASSERT_EQ(checkConsistency(X, model, allCons), 1);
      auto probs = testsupport::referenceSiteProbabilities(X, model, 0, 0, 1, allCons);
      EXPECT_GT(probs.back(), 0.01);
      EXPECT_LT(probs.back(), 0.99);
      const double L = X.nonRepLength[0];
      for (bool inLogs : {false, true}) {
        auto w = normalisedSiteWeights(X, model, 0, 0, model.VPcounts[1][0] / L,
                                       model.VAcounts[1][0] - 1, inLogs);
        for (size_t i = 0; i < w.size(); i++) ASSERT_NEAR(w[i], probs[i], 1e-9) << "slot " << i;
      }
      const int draws = 4000;
      expectFrequencies(samplezFrequencies(X, model, 0, 0, 1.0, allCons, draws, 5), probs, draws);
    }
    // One planted 200-mer at every site and at 17 in sequence 1: there it
    // takes all the mass; in the unrelated sequence 0 no site does.
    {
      const std::string planted = seqs[2].substr(0, width);
      for (int i = 2; i < sites + 2; i++) seqs[i].replace(z[i][0], width, planted);
      seqs[1].replace(17, width, planted);
      FASTA X = testsupport::storeFromSequences(seqs, allCons);
      modelStruct model = modelFromStarts(X, allCons, z, I);
      auto inPlanted = testsupport::referenceSiteProbabilities(X, model, 0, 1, 1, allCons);
      auto inOther = testsupport::referenceSiteProbabilities(X, model, 0, 0, 1, allCons);
      ASSERT_GT(inPlanted[17], 1 - 1e-12);
      ASSERT_GT(inOther.back(), 1 - 1e-12);
      EXPECT_NEAR(samplezFrequencies(X, model, 0, 1, 1.0, allCons, 50, 8)[17], 1.0, 1e-9);
      EXPECT_NEAR(samplezFrequencies(X, model, 0, 0, 1.0, allCons, 50, 8).back(), 1.0, 1e-9);
      runWorkspace run(3);
      samplezAO(X, model, 0, 1, 1.0, allCons, run);
      EXPECT_TRUE(std::isfinite(model.totDenom));
      EXPECT_TRUE(std::isfinite(model.partZ[0]));
      EXPECT_EQ(checkConsistency(X, model, allCons), 1);
      EXPECT_EQ(pickBestz(X, model, 0, 1, allCons, run), 0);
      EXPECT_EQ(model.z[1][0], 17);

      // Without a prior of absence the unrelated sequence must take a site,
      // though every window of it weighs far below the smallest double; the
      // draw still follows their ratios (here: the window with the most
      // matches takes nearly all).
      auto cons = allCons;
      cons.pseudoA = 0;
      modelStruct forced = modelFromStarts(X, cons, z, I);
      auto probs = testsupport::referenceSiteProbabilities(X, forced, 0, 0, 1, cons);
      ASSERT_EQ(probs.back(), 0.0);
      std::vector<double> w(X.length[0] + 1);
      runWorkspace scratch;
      const double sum = siteWeights(X, forced, 0, 0, forced.VPcounts[1][0] / X.nonRepLength[0],
                                     0.0, w.data(), scratch);
      ASSERT_GT(sum, 0);
      for (size_t i = 0; i < w.size(); i++) ASSERT_NEAR(w[i] / sum, probs[i], 1e-9) << "slot " << i;
      const int draws = 3000;
      expectFrequencies(samplezFrequencies(X, forced, 0, 0, 1.0, cons, draws, 6), probs, draws);
    }
  }
}

// A site drawn over other sites evicts them, on the same strand and through
// the mirror, and every evicted motif's counts follow.
TEST(SiteMoves, DrawnSiteEvictsWhatItMeets) {
  auto allCons = testsupport::smallSettings(1, 3, 1, 1, 3, 10);
  allCons.pseudoA = 0;  // no-site weight 0: the draw must place a site
  // Sequence 0 stored: NNACGTNNNN, separator, NNNNACGTNN (position p
  // mirrors 20 - p); motif 0 (width 3) can only start at 2, 3, 15 or 16.
  // The other two sequences hold ACG and CGT, so all four are drawn.
  FASTA X = testsupport::storeFromSequences({"NNACGTNNNN", "ACGTAC", "TTACGT"}, allCons);
  struct row {
    const char *name;
    std::vector<int> z0;  // sites of sequence 0; motifs 1 and 2 are 1 wide
  } rows[] = {
      {"forward strand", {-1, 3, -1}},
      {"reverse strand", {-1, 15, -1}},
      {"two at once", {-1, 2, 4}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    std::set<int> seen;
    for (unsigned int seed = 1; seed <= 60; seed++) {
      modelStruct model =
          modelFromStarts(X, allCons, {r.z0, {0, -1, -1}, {3, -1, -1}}, {0, 0, 0}, {3, 1, 1});
      ASSERT_EQ(checkConsistency(X, model, allCons), 1);
      runWorkspace run(seed);
      ASSERT_EQ(samplezAO(X, model, 0, 0, 1.0, allCons, run), 1);
      ASSERT_EQ(checkConsistency(X, model, allCons), 1);
      const int s = model.z[0][0];
      seen.insert(s);
      int present = 1;
      // Whatever was met is gone, whatever was not stays.
      for (int k : {1, 2}) {
        if (r.z0[k] < 0) continue;
        const int p = r.z0[k], mirror = X.length[0] - p - 1;
        const bool met = (p >= s && p <= s + 2) || (mirror >= s && mirror <= s + 2);
        present += met ? 0 : 1;
        EXPECT_EQ(model.z[0][k], met ? -1 : p) << "motif " << k << " drawn at " << s;
        EXPECT_EQ(model.zDenom[0][k] == 0, met);
        EXPECT_NEAR(model.VPcounts[0][k], allCons.pseudoP + (met ? 0 : 1), 1e-9);
        EXPECT_NEAR(model.VAcounts[0][k], allCons.pseudoA + 2 + (met ? 1 : 0), 1e-9);
      }
      EXPECT_EQ(model.totMotifs[0], present);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 15, 16}));
  }
}

// Corner cases of the Gibbs move: no usable window, the same position
// drawn again, the no-site draw from an absent site.
TEST(SiteMoves, SamplezCornerCases) {
  auto allCons = testsupport::defaultSettings();
  allCons.r = 1;
  allCons.m = 1;
  allCons.minw = 2;
  allCons.maxw = 10;
  allCons.rev = 0;
  {
    SCOPED_TRACE("no window of width 5 without N");
    allCons.initw = 5;
    FASTA X = testsupport::storeFromSequences({"ACGNACGTTA", "ACGTACGA", "ACGTNNACG"}, allCons);
    modelStruct model = modelFromStarts(X, allCons, {{5}, {0}, {-1}}, {0, 0, 0});
    runWorkspace run(1);
    for (int t = 0; t < 20; t++) EXPECT_EQ(samplezAO(X, model, 0, 2, 1.0, allCons, run), 0);
    EXPECT_EQ(model.z[2][0], -1);
  }
  {
    SCOPED_TRACE("one usable window, no-site weight 0");
    auto cons = allCons;
    cons.initw = 4;
    cons.pseudoA = 0;
    FASTA X = testsupport::storeFromSequences({"ACGTNNN", "ACGTACGA"}, cons);
    modelStruct model = modelFromStarts(X, cons, {{0}, {2}}, {0, 0});
    modelStruct start = makeACopyOfModel(model);
    runWorkspace run(4);
    EXPECT_EQ(samplezAO(X, model, 0, 0, 1.0, cons, run), 0);
    EXPECT_EQ(model.z, start.z);
    EXPECT_NEAR(model.totDenom, start.totDenom, 1e-12);
    EXPECT_NEAR(model.partZ[0], start.partZ[0], 1e-12);
    EXPECT_EQ(model.zDenom[0][0], start.zDenom[0][0]);
    EXPECT_EQ(model.VAcounts, start.VAcounts);
    for (int j = 0; j < 4; j++)
      for (int b = 0; b < 4; b++)
        EXPECT_NEAR(model.motifs[0].counts[b][j], start.motifs[0].counts[b][j], 1e-12);
  }
  {
    SCOPED_TRACE("absent site, prior of presence 0");
    auto cons = allCons;
    cons.initw = 4;
    cons.pseudoP = 0;
    FASTA X = testsupport::storeFromSequences({"ACGNACGTTA", "ACGTACGA"}, cons);
    modelStruct model = modelFromStarts(X, cons, {{-1}, {-1}}, {0, 0});
    modelStruct start = makeACopyOfModel(model);
    runWorkspace run(9);
    EXPECT_EQ(samplezAO(X, model, 0, 1, 1.0, cons, run), 0);
    EXPECT_NE(run.seeds, 9u);
    EXPECT_EQ(model.z, start.z);
    EXPECT_EQ(model.VAcounts, start.VAcounts);
    EXPECT_EQ(model.VPcounts, start.VPcounts);
    EXPECT_EQ(model.totDenom, start.totDenom);
    EXPECT_EQ(model.partZ, start.partZ);
  }
}

// A sequence without a single base (one strand): L' is 1 and nothing is
// placed.
TEST(SiteMoves, SequenceOfOnlyNKeepsNoSite) {
  auto allCons = testsupport::smallSettings(1, 1, 1, 2, 3, 200);
  allCons.rev = 0;
  FASTA X = testsupport::storeFromSequences({"NNNNN", "ACGTAC"}, allCons);
  ASSERT_EQ(X.nonRepLength[0], 0);
  modelStruct model = modelFromStarts(X, allCons, {{-1}, {1}}, {0, 0});
  runWorkspace run(2);
  EXPECT_EQ(samplezAO(X, model, 0, 0, 1.0, allCons, run), 0);
  EXPECT_EQ(pickBestz(X, model, 0, 0, allCons, run), 0);
  EXPECT_EQ(model.z[0][0], -1);
}

// pickBestz against a brute-force search by the stated weights, on random
// models: the site's own counts kept, only free windows.
TEST(SiteMoves, PickBestzFindsTheBestFreeWindow) {
  for (const testsupport::RandomModelOptions &c : testsupport::propertyCases()) {
    testsupport::RandomModelCase s = testsupport::buildRandomModel(c, 77);
    SCOPED_TRACE(c.name);
    modelStruct &m = s.model;
    runWorkspace run;
    for (int round = 0; round < 3; round++)
      for (int seq = 0; seq < m.numOfSequences; seq++)
        for (int mot = 0; mot < m.numOfMotifs; mot++) {
          const int j = m.I[seq], c0 = m.z[seq][mot];
          const double L = s.X.nonRepLength[seq] ? s.X.nonRepLength[seq] : 1;
          const long double noSite = std::log(static_cast<long double>(m.VAcounts[j][mot]) /
                                              (m.VPcounts[j][mot] / L));
          std::vector<long double> weights(s.X.length[seq], -INFINITY);
          const countStruct &motif = m.motifs[mot];
          for (int i = 0; i < s.X.length[seq]; i++) {
            m.z[seq][mot] = i;
            bool placeable = pieceContainsNorOverlaps(s.X, m, seq, mot) == 0;
            m.z[seq][mot] = c0;
            if (!placeable) continue;
            long double v = 0;
            for (int t = 0; t < motif.w; t++)
              v += std::log(motif.counts[s.X.seq[seq][i + t]][t] / (long double)motif.total) -
                   std::log((long double)s.X.back[seq][i + t]);
            weights[i] = v;
          }
          const long double best = std::max(noSite, *std::max_element(weights.begin(), weights.end()));
          pickBestz(s.X, m, mot, seq, s.allCons, run);
          const int chosen = m.z[seq][mot];
          // Candidates within rounding of the best may go either way (exact
          // ties are the tie test's business).
          const long double chosenWeight = chosen < 0 ? noSite : weights[chosen];
          ASSERT_GE(chosenWeight, best - 1e-12L) << "seq " << seq << " motif " << mot;
          ASSERT_EQ(checkConsistency(s.X, m, s.allCons), 1);
        }
  }
}

// The greedy pick as first written: every stored position tested in turn
// with the placement test and weighed exactly, in logarithms when the plain
// products leave their range. The filtered, run-by-run scan must choose the
// same position bit for bit.
int plainBestFreePosition(const FASTA &X, modelStruct m, int mot, int seq) {
  constexpr double tiny = 0x1p-960;
  const int j = m.I[seq], n = X.length[seq], w = m.motifs[mot].w;
  const countStruct &motif = m.motifs[mot];
  const double VA = m.VAcounts[j][mot], VP = m.VPcounts[j][mot];
  const double noSite = VA / (VP / lPrime(X, seq));
  double best = noSite, largestMissing = 0;
  int chosen = -1;
  bool plainHolds = true;
  for (int i = 0; i < n; i++) {
    m.z[seq][mot] = i;
    const double p = testsupport::scorePieceByMotif(X, m, mot, seq);
    if (p == 0 && pieceContainsNorOverlaps(X, m, seq, mot) != 0) continue;
    const double b = tableOfBackground(X, seq, i, w);
    if (b == 0) continue;
    if (b < tiny) plainHolds = false;
    if (p < tiny) largestMissing = std::max(largestMissing, tiny / b);
    if (p == 0) continue;
    const double v = p / b;
    if (!std::isfinite(v)) plainHolds = false;
    if (v > best) best = v, chosen = i;
  }
  if (plainHolds && !(largestMissing >= best)) return chosen;
  if (!(noSite < INFINITY)) return -1;
  const double logT = std::log(motif.total);
  double bestLog = (VA > 0 && VP > 0) ? std::log(VA) - std::log(VP / lPrime(X, seq)) : -INFINITY;
  chosen = -1;
  for (int i = 0; i < n; i++) {
    m.z[seq][mot] = i;
    if (pieceContainsNorOverlaps(X, m, seq, mot) != 0) continue;
    const double *back = X.back[seq].data() + i;
    double b = 1;
    for (int t = 0; t < w; t++) b *= back[t];
    if (b == 0) continue;
    double lb = 0;
    if (b >= 1e-290) {
      lb = std::log(b);
    } else {
      for (int t = 0; t < w; t++) lb += std::log(back[t]);
    }
    double lv = -lb;
    for (int t = 0; t < w; t++) {
      const double count = motif.counts[X.seq[seq][i + t]][t];
      lv += count > 0 ? std::log(count) - logT : -INFINITY;
    }
    if (lv > bestLog) bestLog = lv, chosen = i;
  }
  return chosen;
}

// On the random shapes, on repeats whose windows tie exactly, with
// backgrounds so small that the pick turns to logarithms, and with a PWM
// pseudocount so small that window products underflow, pickBestz lands
// where the plain scan does, move after move.
TEST(SiteMoves, PickBestzChoosesAsThePlainScan) {
  std::vector<testsupport::RandomModelOptions> cases = testsupport::propertyCases();
  testsupport::RandomModelOptions repeats = testsupport::movesOptions();
  repeats.name = "repeats";
  repeats.nProbability = 0;
  cases.push_back(repeats);
  testsupport::RandomModelOptions underflow = testsupport::movesOptions();
  underflow.name = "tiny pseudocount";
  cases.push_back(underflow);
  for (const testsupport::RandomModelOptions &c : cases)
    for (bool tinyBackground : {false, true}) {
      SCOPED_TRACE(c.name + (tinyBackground ? ", tiny backgrounds" : ""));
      testsupport::RandomModelOptions options = c;
      testsupport::RandomModelCase s = testsupport::buildRandomModel(options, 31);
      if (c.name == "repeats") {
        // Every sequence a repeat of one 6-base word: windows tie in pairs.
        for (std::string &text : s.sequences)
          for (size_t t = 6; t < text.size(); t++) text[t] = text[t % 6];
        std::string fasta;
        for (size_t i = 0; i < s.sequences.size(); i++)
          fasta += ">s" + std::to_string(i + 1) + "\n" + s.sequences[i] + "\n";
        s.X = testsupport::storeFromText(fasta, s.allCons);
        seedWord seeds(31);
        s.model = initializeRandomModel(s.X, s.allCons, seeds);
      }
      if (c.name == "tiny pseudocount") {
        s.allCons.pseudo = 1e-30;
        computeCounts(s.X, s.model, s.allCons);
      }
      // Tiny backgrounds leave the sites' recorded backgrounds behind, which
      // a validating build stops at; the pick never reads them.
      if (tinyBackground && editsAreValidated()) continue;
      if (tinyBackground)
        for (int i = 0; i < s.X.num; i++)
          for (int t = 0; t < s.X.length[i]; t += 5)
            if (s.X.back[i][t] > 0) s.X.back[i][t] *= 1e-150;
      modelStruct &m = s.model;
      runWorkspace run;
      for (int round = 0; round < 2; round++)
        for (int seq = 0; seq < m.numOfSequences; seq++)
          for (int mot = 0; mot < m.numOfMotifs; mot++) {
            const int expected = plainBestFreePosition(s.X, m, mot, seq);
            pickBestz(s.X, m, mot, seq, s.allCons, run);
            ASSERT_EQ(m.z[seq][mot], expected) << "seq " << seq << " motif " << mot;
          }
    }
}

// Exact ties, built from dyadic numbers: the no-site weight beats positions
// of equal weight, and a lower position beats a higher one.
TEST(SiteMoves, PickBestzTieRules) {
  auto allCons = testsupport::smallSettings(1, 1, 0, 1, 1, 200);
  allCons.backorder = 0;  // every base of ACGTACGT weighs exactly 1/4
  allCons.pseudo = 0.25;
  allCons.pseudoP = 1;
  // Three other sequences hold the site A: counts A 3.25, T 4, and
  // P_motif / P_back = 3.25 at positions 0 and 4. No site weighs
  // VA * L' / VP = (pseudoA + 1) * 8 / 4.
  FASTA X = testsupport::storeFromSequences({"ACGTACGT", "A", "A", "A"}, allCons);
  struct row {
    double pseudoA;
    int expected;
  } rows[] = {{0.625, -1}, {0.5, 0}};
  runWorkspace run;
  for (const row &r : rows) {
    allCons.pseudoA = r.pseudoA;
    modelStruct model = modelFromStarts(X, allCons, {{-1}, {0}, {0}, {0}}, {0, 0, 0, 0});
    EXPECT_EQ(pickBestz(X, model, 0, 0, allCons, run), r.expected == -1 ? 0 : 1);
    EXPECT_EQ(model.z[0][0], r.expected) << "pseudoA " << r.pseudoA;
    EXPECT_EQ(checkConsistency(X, model, allCons), 1);
  }
}

// pickBestz removes a site nothing beats, moves one, never lands on another
// site or mirror, and leaves a site at the best position alone.
TEST(SiteMoves, PickBestzMovesAndRemoves) {
  auto allCons = testsupport::smallSettings(1, 2, 1, 2, 4, 10);
  // Four sequences carry motif 0 as GATC (its own reverse complement);
  // sequence 0 holds GATC at 6, but with motif 1 on its mirror no free
  // window beats no site.
  FASTA X = testsupport::storeFromSequences(
      {"TTTTTTGATCTTTTTT", "GATCAA", "AGATCA", "AAGATC", "GATCGG"}, allCons);
  const int n = X.length[0];  // 33
  const int mirrorOf6 = n - 6 - 4;
  std::vector<std::vector<int>> z = {{0, mirrorOf6}, {0, -1}, {1, -1}, {2, -1}, {0, -1}};
  modelStruct model = modelFromStarts(X, allCons, z, {0, 0, 0, 0, 0});
  ASSERT_EQ(checkConsistency(X, model, allCons), 1);
  runWorkspace run;
  ASSERT_EQ(pickBestz(X, model, 0, 0, allCons, run), 1);
  EXPECT_EQ(model.z[0][0], -1);
  EXPECT_EQ(checkConsistency(X, model, allCons), 1);
  EXPECT_EQ(testsupport::sitesApartViolation(X, model), "");
  // Without motif 1 the GATC window is free and wins; its mirror at 23 ties
  // with it exactly (the sequence is its own reverse complement) and loses
  // as the higher position. Asked again, nothing changes.
  model = modelFromStarts(X, allCons, {{0, -1}, {0, -1}, {1, -1}, {2, -1}, {0, -1}}, {0, 0, 0, 0, 0});
  ASSERT_EQ(pickBestz(X, model, 0, 0, allCons, run), 1);
  EXPECT_EQ(model.z[0][0], 6);
  modelStruct settled = makeACopyOfModel(model);
  EXPECT_EQ(pickBestz(X, model, 0, 0, allCons, run), 0);
  EXPECT_EQ(model.z, settled.z);
  EXPECT_EQ(model.totDenom, settled.totDenom);
  // With a heavy prior of absence nothing beats no site: the site goes.
  allCons.pseudoA = 1e6;
  model = modelFromStarts(X, allCons, {{6, -1}, {0, -1}, {1, -1}, {2, -1}, {0, -1}}, {0, 0, 0, 0, 0});
  ASSERT_EQ(pickBestz(X, model, 0, 0, allCons, run), 1);
  EXPECT_EQ(model.z[0][0], -1);
  EXPECT_EQ(model.VAcounts[0][0], 1e6 + 1);
  EXPECT_EQ(model.totMotifs[0], 0);
  EXPECT_EQ(checkConsistency(X, model, allCons), 1);
}

// With no chance of presence in the program (pseudoP 0, no other site
// there) the no-site weight VA / (VP / L') is unbounded and no window beats
// it, also a window whose tiny background sends the pick into logarithms.
TEST(SiteMoves, PickBestzKeepsNoSiteAgainstAnUnboundedNoSiteWeight) {
  auto allCons = testsupport::smallSettings(2, 1, 1, 2, 4, 10);
  allCons.rev = 0;
  allCons.pseudoP = 0;
  FASTA X = testsupport::storeFromSequences({"ACGTACGT", "ACGTAA", "ACGTCC"}, allCons);
  for (int i = 0; i < 4; i++) X.back[0][i] = 1e-74;  // window 0: below 1e-289
  runWorkspace run;
  for (double pseudoA : {0.1, 0.0}) {                 // VA / 0: inf, then NaN
    SCOPED_TRACE("pseudoA " + std::to_string(pseudoA));
    allCons.pseudoA = pseudoA;
    modelStruct model = modelFromStarts(X, allCons, {{-1}, {0}, {0}}, {1, 0, 0});
    ASSERT_EQ(model.VPcounts[1][0], 0);
    EXPECT_EQ(pickBestz(X, model, 0, 0, allCons, run), 0);
    EXPECT_EQ(model.z[0][0], -1);
  }
}

// The totDenom warnings appear, without a line end, when the sum of log
// probabilities has turned positive (above 1e-5 after a removal in "debug
// 869" and "debug 1054", above 0 elsewhere), and the move goes on. `after`
// is the sum once sequence 0's own site is out (the whole sum when it has
// none).
TEST(SiteMoves, TotDenomWarnings) {
  if (editsAreValidated()) GTEST_SKIP() << "hands the move counts no model could hold";
  auto allCons = testsupport::smallSettings(1, 1, 1, 2, 4, 200);
  allCons.rev = 0;
  FASTA X = testsupport::storeFromSequences({"TTTTTTGATCTTTTTT", "GATCAA", "AGATCA"}, allCons);
  struct row {
    const char *expected;
    int site0;
    double pseudoA, pseudoP;
    bool greedy;
    double after;
  } rows[] = {
      {"debug 869", 6, 1e9, 0.1, false, 1000},             // removal in samplezAO
      {"debug 869", 6, 1e9, 0.1, false, 2e-5},
      {"", 6, 1e9, 0.1, false, 5e-6},
      {"debug 314", -1, 0.0, 0.1, false, 1000},            // placement in samplezAO
      {"debug 1028", 6, 1e9, 0.1, true, 1000},             // removal in pickBestz
      {"debug 1028", 6, 1e9, 0.1, true, 5e-6},
      {"", 6, 1e9, 0.1, true, -1e-9},
      {"debug 1054debug 314", 0, 0.1, 0.1, true, 1000},    // a move in pickBestz
      {"debug 1054", 0, 0.1, 0.1, true, 2e-5},
      {"", 0, 0.1, 0.1, true, 5e-6},
      {"debug 314", -1, 0.1, 10, true, 1000},              // addition in pickBestz
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.expected) + " after " + std::to_string(r.after));
    allCons.pseudoA = r.pseudoA;
    allCons.pseudoP = r.pseudoP;
    modelStruct model = modelFromStarts(X, allCons, {{r.site0}, {0}, {1}}, {0, 0, 0});
    // A stale sum, as if rounding had drifted it.
    model.totDenom = r.after + (r.site0 >= 0 ? std::log(model.zDenom[0][0]) : 0);
    runWorkspace run(1);
    testing::internal::CaptureStdout();
    const int changed = r.greedy ? pickBestz(X, model, 0, 0, allCons, run)
                                 : samplezAO(X, model, 0, 0, 1.0, allCons, run);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.expected);
    EXPECT_EQ(changed, 1);
  }
}

// A total weight of 0 (pseudo 0, motif without sites) ends the process with
// the two messages, on the error stream too, and status 1.
TEST(SiteMovesDeathTest, ZeroSumStops) {
  auto allCons = testsupport::smallSettings(1, 1, 1, 2, 3, 200);
  allCons.pseudo = 0;
  FASTA X = testsupport::storeFromSequences({"ACGTAC", "ACGTAC"}, allCons);
  modelStruct model = modelFromStarts(X, allCons, {{1}, {-1}}, {0, 0});
  runWorkspace run(1);
  EXPECT_EXIT(samplezAO(X, model, 0, 0, 1.0, allCons, run), testing::ExitedWithCode(1),
              "^DEBUG.... sum is 0:sampling function; probN is 0.000000eModel -> "
              "VAcounts\\[eModel -> I\\[seq\\]\\]\\[mot\\] is 1.100000\n$");
}
