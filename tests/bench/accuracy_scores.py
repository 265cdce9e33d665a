#!/usr/bin/env python3
"""The accuracy benchmark's yardsticks on cases small enough to work out by
hand: nPC and site sensitivity, the true-matrix scan and its grouping, the
trained background's contexts, and the similarity to a known motif. A wrong
yardstick would misjudge every change the benchmark is used for."""
import math
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing is written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench", "accuracy"))
import accuracy  # noqa: E402
import planted  # noqa: E402
import real_sets  # noqa: E402

UNIFORM = planted.Markov([[[0.25] * 4]])


class Scores(unittest.TestCase):
    def test_npc_and_sensitivity(self):
        # Planted 10..15 in sequence 0; reported 12..17 there and 0..5 in
        # sequence 1: 4 true nucleotides, 2 missed, 2 + 6 false.
        cases = [
            ([(0, 12, "+")], 6, 4 / 8, 1.0),
            ([(0, 12, "+"), (1, 0, "+")], 6, 4 / 14, 1.0),
            ([(0, 15, "+")], 6, 1 / 11, 0.0),  # one column in common, under a quarter
            ([(0, 10, "-")], 4, 4 / 6, 1.0),  # the strand does not matter to nucleotides
            ([], 6, 0.0, 0.0),
        ]
        for sites, width, npc, sn in cases:
            with self.subTest(sites=sites, width=width):
                got = accuracy.compare([(0, 10, "+")], 6, sites, width)
                self.assertAlmostEqual(got[0], npc)
                self.assertAlmostEqual(got[1], sn)

    def test_each_planted_motif_takes_its_best_reported_motif(self):
        truth = [[(0, 10, "+"), (1, 20, "-")], [(0, 40, "+")]]
        reported = [(6, [(0, 40, "+")]), (8, [(0, 10, "+"), (1, 20, "+")])]
        got = accuracy.score_motifs(truth, ["CACGTG", "TGACGT"], reported)
        self.assertEqual(got[0], (12 / 16, 1.0, 8))
        self.assertEqual(got[1], (1.0, 1.0, 6))


class Scan(unittest.TestCase):
    def test_scan_finds_the_planted_windows_on_either_strand(self):
        matrix = planted.consensus_matrix("ACGTTG")
        records = [("a", "TTTTTTTT" + "CAACGT" + "TTTT"),  # reverse complement at 8
                   ("b", "ACGTTG" + "TTTTTTTTTTTT"),      # forward at 0
                   ("c", "TTTTTTTTTTTTTTTTTT")]
        found = planted.scan(records, [matrix], UNIFORM, [2])
        self.assertEqual(found, [{0: (8, "-"), 1: (0, "+")}])

    def test_scan_grouping_follows_the_motifs_found(self):
        # Program 1 carries the motif, program 2 does not: the scan puts each
        # sequence where its motif says, so its grouping matches the truth.
        site = "ACGTTG"
        records = [("p1", "T" * 6 + site + "T" * 6)] * 3 + [("p2", "T" * 18)] * 3
        programs = [1, 1, 1, 2, 2, 2]
        truth = [[(i, 6, "+") for i in range(3)]]
        kept = planted.PlantedSet(records, None, [site], [planted.consensus_matrix(site)],
                                  UNIFORM)
        motifs, groups = accuracy.scan_result(kept, truth, [site], programs)
        self.assertEqual(motifs, [(1.0, 1.0, 6)])
        self.assertEqual(accuracy.adjusted_rand(programs, groups), 1.0)


class Background(unittest.TestCase):
    def test_trained_chain_counts_each_context_forward(self):
        # Words of "ACGTA" and "ACNGT" (lower case read as upper, N breaks a
        # word): after A comes C twice, after G T twice; one pseudocount per cell.
        chain = planted.train_markov([("x", "ACGTA"), ("y", "acNgt")], 1)
        a_row = chain.tables[1][0]
        self.assertEqual([round(p * 6, 6) for p in a_row], [1, 3, 1, 1])
        self.assertAlmostEqual(sum(a_row), 1.0)
        self.assertAlmostEqual(chain.tables[1][2][3], 3 / 6)  # G then T: GT twice
        codes = [0, 1, 2]
        self.assertAlmostEqual(chain.log_probabilities(codes)[1], math.log(a_row[1]))


class Known(unittest.TestCase):
    def test_similarity_finds_offset_and_strand_over_defined_columns(self):
        known, defined = real_sets.known_columns("TGTGANNNNNNTCACA")
        self.assertEqual(len(defined), 10)
        counts = [[25] * 4] * 2 + [[100 * p for p in col] for col in known]
        self.assertEqual(real_sets.similarity(known, defined, counts), (1.0, 2, "+"))
        # Cut after 13 columns: the known's columns 0..10 remain, 5 of its 10
        # defined ones; those beyond the motif count 0.
        score = real_sets.similarity(known, defined, counts[:13])[0]
        self.assertAlmostEqual(score, 0.5)
        # A reported reverse complement matches on the other strand.
        known, defined = real_sets.known_columns("AACGTTGC")
        reverse = [[100 * p for p in col[::-1]] for col in known[::-1]]
        self.assertEqual(real_sets.similarity(known, defined, reverse)[1:], (0, "-"))


if __name__ == "__main__":
    unittest.main()
