#!/usr/bin/env python3
"""Which motifs are real, end to end: on the bundled example every planted
motif comes out significant with its core, and on a dinucleotide shuffle of
the example (its motifs destroyed, its composition kept) none does.

    real_motifs.py CISPROG EXAMPLE_DIR
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
import significance_calibration as calibration  # noqa: E402  (the one shuffle in Python)

# The settings of examples/run_example.sh, without the scripts.
OPTIONS = ["-t", "8", "-n", "2", "-i", "1000", "-c", "100", "-r", "6", "-m", "8", "--no-scripts"]
COMPLEMENT = str.maketrans("ACGT", "TGCA")


def motif_table(cisprog, fasta, work, name):
    out = os.path.join(work, name)
    env = dict(os.environ, CISPROG_JASPAR_DIR=os.path.join(work, "no-collections"))
    subprocess.run([cisprog, "-f", fasta, "-o", out] + OPTIONS, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(out, "bestSolution", "motifs.tsv")) as f:
        header = f.readline().rstrip("\n").split("\t")
        return [dict(zip(header, line.rstrip("\n").split("\t"))) for line in f]


def planted_consensus(truth):
    with open(truth) as f:
        first = f.readline()
    return [item.split(":")[1] for item in first.split(":", 1)[1].split()]


def main():
    cisprog, examples = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        rows = motif_table(cisprog, os.path.join(examples, "example.fa"), work, "example")
        cores = [r["core_consensus"].upper() for r in rows if r["significant"] == "yes"]
        for planted in planted_consensus(os.path.join(examples, "example.truth.tsv")):
            both = (planted, planted.translate(COMPLEMENT)[::-1])
            if not any(core in both for core in cores):
                failures.append("example: no significant motif has the core %s (cores: %s)"
                                % (planted, ", ".join(cores)))

        rng = random.Random(0)
        shuffled = os.path.join(work, "shuffled.fa")
        calibration.write_fasta(shuffled, [
            (h, calibration.dinucleotide_shuffle(s, rng))
            for h, s in calibration.read_fasta(os.path.join(examples, "example.fa"))])
        for r in motif_table(cisprog, shuffled, work, "shuffled"):
            if r["significant"] == "yes":
                failures.append("shuffled example: motif %s %s called significant (%s)"
                                % (r["motif"], r["consensus"], r["significance"]))
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("PASS: the example's planted motifs are significant, its shuffle's motifs are not")


if __name__ == "__main__":
    main()
