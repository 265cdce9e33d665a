// The consistency checker: silent on every sound model, and exactly its
// messages for each kind of corrupted table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "common/mathx.h"
#include "model/consistency.h"
#include "model/init.h"
#include "model/placement.h"
#include "models.h"

namespace {

using testsupport::placeSite;
using testsupport::RandomModelOptions;

// Both values go through %lf, so whole-number arguments such as 1 and 0 arrive as doubles and
// print as 1.000000 and 0.000000. A result longer than 255 characters would be cut short by
// snprintf.
std::string format(const char *fmt, double a, double b) {
  char text[256];
  std::snprintf(text, sizeof text, fmt, a, b);
  return text;
}

// The checker's verdict and everything it printed.
std::pair<int, std::string> check(const FASTA &X, const modelStruct &model,
                                  const structForAllConstants &allCons) {
  // Capture has to start before the checker runs and is read only after the verdict is stored, so
  // the string holds what that one call printed. Comparing the pair means a sound model must both
  // return 1 and print nothing.
  testing::internal::CaptureStdout();
  int verdict = checkConsistency(X, model, allCons);
  return {verdict, testing::internal::GetCapturedStdout()};
}

// The loops give 2 * 3 * 3 = 18 settings, with data seeds 100 to 117, and each setting checks one
// null model and twelve random ones.
TEST(Consistency, AcceptsNullAndRandomModels) {
  unsigned int seed = 100;
  for (int rev : {1, 0})
    for (double nProbability : {0.0, 0.1, 0.3})
      for (int initw : {3, 7, 15}) {
        RandomModelOptions options;
        options.rev = rev;
        options.nProbability = nProbability;
        options.minw = 3;
        options.initw = initw;
        options.maxw = 15;
        options.minLength = 5;
        options.length = 80;
        options.m = 5;
        options.r = 4;
        options.seed = seed++;
        testsupport::RandomModelCase c = testsupport::buildRandomModel(options);
        SCOPED_TRACE(testing::Message() << "rev " << rev << " N " << nProbability << " initw "
                                        << initw);
        EXPECT_EQ(check(c.X, initializeNullModel(c.X, c.allCons), c.allCons),
                  std::make_pair(1, std::string()));
        for (unsigned int word = 1; word <= 12; word++) {
          // The product wraps modulo 2^32: word 1 gives 2654435761 and word 2 gives 1013904226.
          // The multiplier is odd, so the twelve words are all different and none is zero.
          seedWord seeds = word * 2654435761u;
          modelStruct model = initializeRandomModel(c.X, c.allCons, seeds);
          ASSERT_EQ(check(c.X, model, c.allCons), std::make_pair(1, std::string()))
              << "seed word " << word * 2654435761u;
        }
      }
}

// Three sequences on one strand: motif 0 in sequences 0 and 1 (ACG twice),
// motif 1 empty, motif 2 in sequence 2; sequence 1 alone in program 1.
class Corruptions : public ::testing::Test {
 protected:
  // Windows are three bases wide here, so the sites are ACG at 0 in sequences 0 and 1, and GGG at
  // 4 in sequence 2. The expected numbers in the tests below are worked out from this layout, so
  // changing a sequence, a start or a program changes them too.
  void SetUp() override {
    allCons = testsupport::smallSettings(2, 3, 0);
    X = testsupport::storeFromSequences({"ACGTTTTTTT", "ACGAAAAAAA", "CCCCGGGGTA"}, allCons);
    model = initializeNullModel(X, allCons);
    placeSite(X, model, 0, 0, 0, allCons);
    placeSite(X, model, 1, 0, 0, allCons);
    placeSite(X, model, 2, 2, 4, allCons);
    testsupport::setProgram(model, 1, 1);
  }
  structForAllConstants allCons;
  FASTA X;
  modelStruct model;
};

// The baseline for the fixture: the exact reports below can be put down to the corruption alone
// only if the untouched model prints nothing.
TEST_F(Corruptions, SoundFixturePasses) {
  EXPECT_EQ(check(X, model, allCons), std::make_pair(1, std::string()));
}

TEST_F(Corruptions, SiteMovedWithoutItsCounts) {
  // Sequence 1's site moves from ACG to AAA at 3 as a move would, except
  // that the motif counts keep the old site.
  model.totDenom -= lnCheck(model.zDenom[1][0]);
  // The old term leaves totDenom before zDenom is overwritten, and the new one is added
  // afterwards. With both kept in step, the motif counts and the score computed from them are all
  // that can disagree.
  model.z[1][0] = 3;
  model.zDenom[1][0] = scorePieceByTable(model, 0, 1, 3, X);
  model.totDenom += lnCheck(model.zDenom[1][0]);
  // Two sites with 0.1 added for each of four bases make a column total of 2.4. A column where
  // both sites share a base scores 2 ln(2.1/2.4), about -0.267; one where they differ scores 2
  // ln(1.1/2.4), about -1.560.
  const double same = 2 * std::log(2.1) - 2 * std::log(2.4);
  const double split = 2 * std::log(1.1) - 2 * std::log(2.4);
  const char *counts =
      "0 motif counts are not consistent. zs say it should be %lf, but is recorded as %lf.\n";
  // The sites are now ACG and AAA. Column 0 is A in both and stays silent, while columns 1 and 2
  // each gain an A and lose a C or G. The score should be one shared and two split columns, about
  // -3.388, but the recorded one still has three shared columns, about -0.801.
  EXPECT_EQ(check(X, model, allCons),
            std::make_pair(0, format(counts, 1, 0) + format(counts, 1, 2) +  // column 1: A, C
                                  format(counts, 1, 0) + format(counts, 1, 2) +  // column 2: A, G
                                  format("0 motif part Z is not consistent. zs say it should be "
                                         "%lf, but is recorded as %lf.\n",
                                         same + 2 * split, 3 * same)));
}

TEST_F(Corruptions, TableOfSingleFaults) {
  const modelStruct sound = makeACopyOfModel(model);
  struct Case {
    const char *what;
    std::function<void(modelStruct &)> corrupt;
    // Gets the model after corruption, so that a message can quote the values the checker will
    // find in it.
    std::function<std::string(const modelStruct &)> expected;
  } cases[] = {
      {"stale totDenom after a removal",
       [&](modelStruct &m) {
         // Removing the site brings every table up to date; putting the old total back leaves
         // totDenom as the one stale value, too large or too small by the removed site's term.
         const double kept = m.totDenom;
         testsupport::removeSite(X, m, 2, 2, allCons);
         m.totDenom = kept;
       },
       [&](const modelStruct &m) {
         const double recomputed = lnCheck(m.zDenom[0][0]) + lnCheck(m.zDenom[1][0]);
         char text[256];
         std::snprintf(text, sizeof text, "totDenom is %lf, but recorded as %lf, diff is %lf.\n",
                       recomputed, m.totDenom, recomputed - m.totDenom);
         return std::string(text);
       }},
      {"wrong zDenom",
       [](modelStruct &m) { m.zDenom[0][0] *= 2; },
       [&](const modelStruct &m) {
         // One fault gives two messages: the entry differs from its recomputed score, and the
         // total is summed from the stored entries, the doubled one included, so it no longer
         // matches totDenom either.
         const double right = sound.zDenom[0][0];
         const double recomputed = lnCheck(m.zDenom[0][0]) + lnCheck(m.zDenom[1][0]) +
                                   lnCheck(m.zDenom[2][2]);
         char text[512];
         std::snprintf(text, sizeof text,
                       "zDenom for i 0, k 0 is %lf, but recorded as %lf.\n"
                       "totDenom is %lf, but recorded as %lf, diff is %lf.\n",
                       right, 2 * right, recomputed, m.totDenom, recomputed - m.totDenom);
         return std::string(text);
       }},
      {"wrong totMotifs", [](modelStruct &m) { m.totMotifs[2] = 5; },
       [](const modelStruct &) {
         return std::string("totalMotifs for i 2 is 1, but recorded as 5.\n");
       }},
      {"wrong gammaCounts", [](modelStruct &m) { m.gammaCounts[1] += 1; },
       [](const modelStruct &) {
         return std::string(
             "1 gamma counts are not consistent. Is say it should be 1.000000, but is recorded "
             "as 2.000000.\n");
       }},
      {"wrong VAcounts", [](modelStruct &m) { m.VAcounts[1][2] += 1; },
       [](const modelStruct &) {
         // Sequence 1 is alone in program 1 and has no site of motif 2, so the right count of
         // absences is 1.
         return std::string(
             "1 2 VAcounts are not consistent. Is and Zs say it should be 1.000000, but is "
             "recorded as 2.000000.\n");
       }},
      {"wrong VPcounts", [](modelStruct &m) { m.VPcounts[0][0] -= 1; },
       [](const modelStruct &) {
         // Of the two sequences in program 0, only sequence 0 has a site of motif 0, so the right
         // count of presences is 1.
         return std::string(
             "0 0 VPcounts are not consistent. Is and Zs say it should be 1.000000, but is "
             "recorded as 0.000000.\n");
       }},
      {"width below the limit", [](modelStruct &m) { m.motifs[1].w = 2; },
       [](const modelStruct &) {
         // Motif 1 has no sites, so narrowing it puts no base counts out of step and the width is
         // the only complaint.
         return std::string("motif size 2 for motif 1 is not within limits.\n");
       }},
      {"widths above the limit", [](modelStruct &m) { m.maxW = 2; },
       [](const modelStruct &) {
         // Lowering the limit below the common width of 3 faults every motif, the empty one too,
         // which shows that the check goes on after its first finding.
         return std::string(
             "motif size 3 for motif 0 is not within limits.\n"
             "motif size 3 for motif 1 is not within limits.\n"
             "motif size 3 for motif 2 is not within limits.\n");
       }},
      {"motif 1 over motif 0", [&](modelStruct &m) { placeSite(X, m, 0, 1, 2, allCons); },
       [](const modelStruct &) {
         // Motif 0 covers 0 to 2 and motif 1 covers 2 to 4, so they share position 2. The site is
         // placed with its counts, leaving the overlap as the only fault; -1 in the report marks a
         // motif with no site.
         return std::string("seq 0 has motifs that overlap\n0 at 0;1 at 2;2 at -1;");
       }},
  };
  for (const Case &c : cases) {
    // Each case starts from a fresh copy of the sound model, so faults do not add up from one row
    // to the next.
    modelStruct corrupted = makeACopyOfModel(sound);
    c.corrupt(corrupted);
    const modelStruct before = makeACopyOfModel(corrupted);
    EXPECT_EQ(check(X, corrupted, allCons), std::make_pair(0, c.expected(corrupted))) << c.what;
    testsupport::expectSameModel(corrupted, before);  // reported, not repaired
  }
}

// Overlaps between any two motifs are found, on either strand: two sites
// that meet where motif 0 has none, a site over another's mirror, and a
// site over an unknown base.
TEST(Consistency, OverlapsOfAnyPairOnEitherStrandAndUnusableWindows) {
  const structForAllConstants a = testsupport::smallSettings(1, 3, 1);
  const FASTA X = testsupport::storeFromSequences({"ACGTTTTTTT", "CCCCGGNGTA"}, a);
  struct Case {
    const char *what;
    std::vector<testsupport::Site> sites;
    const char *report;
  } cases[] = {
      // The stored sequence is 21 long: the mirror of a window [s, s + 2] is
      // [18 - s, 20 - s].
      {"apart on both strands", {{0, 0, 0}, {0, 1, 4}, {0, 2, 11}}, ""},
      {"motifs 1 and 2 meet", {{0, 1, 4}, {0, 2, 6}},
       "seq 0 has motifs that overlap\n0 at -1;1 at 4;2 at 6;"},
      {"motif 1 over the mirror of motif 0", {{0, 0, 0}, {0, 1, 18}},
       "seq 0 has motifs that overlap\n0 at 0;1 at 18;2 at -1;"},
  };
  for (const Case &c : cases) {
    const modelStruct model = testsupport::modelWithSites(X, a, c.sites);
    // An empty report stands for a sound model, and so also decides which verdict is expected.
    const bool sound = c.report[0] == '\0';
    EXPECT_EQ(check(X, model, a), std::make_pair(sound ? 1 : 0, std::string(c.report))) << c.what;
  }
  // A site over the unknown base of sequence 1 (its counts then disagree
  // too, which is reported besides).
  modelStruct model = testsupport::modelWithSites(X, a, {});
  // Written straight into the tables because the window 4 to 6 reads GGN. The motif's base counts
  // are left alone, so the checker has more than one complaint and the test searches for its line
  // instead of comparing the whole report.
  model.z[1][2] = 4;
  model.totMotifs[1] = 1;
  const auto [verdict, report] = check(X, model, a);
  EXPECT_EQ(verdict, 0);
  EXPECT_NE(report.find("seq 1: the site of motif 2 at 4 is not a usable window.\n"),
            std::string::npos)
      << report;
}

TEST_F(Corruptions, CheckAndPrint) {
  checkConsistencyAndPrint(X, model, "quitting at cleanedup", allCons);  // returns
  model.gammaCounts[0] += 1;
  // The exit happens in a child process, so the test itself carries on. The pattern is matched
  // against stderr, which must hold just the given message, a space and a newline; the checker's
  // own report goes to stdout and is not matched.
  EXPECT_EXIT(checkConsistencyAndPrint(X, model, "quitting at cleanedup", allCons),
              ::testing::ExitedWithCode(1), "^quitting at cleanedup \n$");
}

}  // namespace
