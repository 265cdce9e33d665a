#!/usr/bin/env python3
"""Calibration of the known-motif enrichment (known_enrichment.tsv).

Runs cisprog on data sets made for the purpose, with as little learning as it
allows (-t 1 -i 0 -c 0 -r 1 -m 1: the enrichment depends on the input and the
primary seed alone),
and counts per kind of data set the analyses that call at least one known
matrix enriched (q below 0.05), and the share of all matrices' p-values below
0.05 and 0.01 (at most about 5% and 1% where the figure is honest):

  shuffled-example   dinucleotide shuffles of examples/example.fa
  shuffled-real      dinucleotide shuffles of real fly enhancer sequences
                     (tinman-early-top20.fa of r-bioc-pwmenrich)
  no-motif           random sequences made by make_example.py with no site
                     (90 of 300 bases)
  no-motif-large     the same, 600 sequences of 500 bases
  planted            100 random sequences of 300 bases, 30 of them with a site
                     drawn from one matrix of the collection (a different
                     matrix of 8 columns or more in each analysis, on either
                     strand): how often that matrix is called enriched, and
                     how often it is among the three most enriched

The known matrices are the installed collections (r-bioc-pwmenrich's JASPAR
vertebrate and insect matrices); CISPROG_MOTIF_DB is left out.

    python3 bench/enrichment_calibration.py --cisprog build/cisprog --analyses 40 --jobs 4
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import significance_calibration as calibration  # noqa: E402  (the shuffle and the readers)

JASPAR = "/usr/lib/R/site-library/PWMEnrich/extdata"
COMPLEMENT = str.maketrans("ACGT", "TGCA")


def jaspar_matrices():
    """(identifier, count rows A, C, G, T) of the installed collections."""
    found = []
    for name in ("pfm_vertebrates.txt", "jaspar-insecta.jaspar"):
        path = os.path.join(JASPAR, name)
        if not os.path.exists(path):
            continue
        lines = open(path).read().splitlines()
        for i, line in enumerate(lines):
            if line.startswith(">"):
                rows = [[float(v) for v in lines[i + 1 + b].replace("[", " ").replace("]", " ").split()
                         if v not in ("A", "C", "G", "T")] for b in range(4)]
                found.append((line[1:].split()[0], rows))
    return found


def planted_set(path, matrix, rng):
    _, counts = matrix
    width = len(counts[0])
    records = []
    for s in range(100):
        seq = [rng.choice("ACGT") for _ in range(300)]
        if s < 30:
            site = "".join(rng.choices("ACGT", weights=[counts[b][j] + 0.01 for b in range(4)])[0]
                           for j in range(width))
            if rng.random() < 0.5:
                site = site.translate(COMPLEMENT)[::-1]
            at = rng.randrange(0, 300 - width)
            seq[at:at + width] = site
        records.append(("s%d" % (s + 1), "".join(seq)))
    calibration.write_fasta(path, records)


def make_data(kind, k, work, planted_matrices):
    prefix = os.path.join(work, "%s_%03d" % (kind, k))
    rng = random.Random(k)
    maker = [sys.executable, os.path.join(ROOT, "examples", "make_example.py"), "--out", prefix,
             "--seed", str(2000 + k), "--motifs", "1", "--presence", "0"]
    if kind == "shuffled-example" or kind == "shuffled-real":
        source = (os.path.join(ROOT, "examples", "example.fa") if kind == "shuffled-example"
                  else os.path.join(JASPAR, "tinman-early-top20.fa"))
        calibration.write_fasta(prefix + ".fa", [(h, calibration.dinucleotide_shuffle(s, rng))
                                                 for h, s in calibration.read_fasta(source)])
    elif kind == "no-motif":
        subprocess.run(maker, check=True)
    elif kind == "no-motif-large":
        subprocess.run(maker + ["--programs", "1", "--per-program", "600", "--length", "500"],
                       check=True)
    else:
        matrix = planted_matrices[k % len(planted_matrices)]
        planted_set(prefix + ".fa", matrix, rng)
        return prefix + ".fa", matrix[0]
    return prefix + ".fa", None


def analyse(cisprog, kind, k, work, planted_matrices, threads):
    fasta, planted = make_data(kind, k, work, planted_matrices)
    out = os.path.join(work, "%s_%03d.out" % (kind, k))
    env = {key: v for key, v in os.environ.items() if key != "CISPROG_MOTIF_DB"}
    subprocess.run([cisprog, "-f", fasta, "-o", out, "-a", str(k + 1), "-t", "1", "-n", str(threads),
                    "-i", "0", "-c", "0", "-r", "1", "-m", "1", "--no-scripts"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, env=env)
    rows = calibration_rows(os.path.join(out, "bestSolution", "known_enrichment.tsv"))
    shutil.rmtree(out)
    p = [float(r["p_value"]) for r in rows]
    called = [r["id"] for r in rows if r["enriched"] == "yes"]
    top3 = [r["id"] for r in rows[:3]]
    return (kind, len(rows), bool(called), sum(v < 0.05 for v in p), sum(v < 0.01 for v in p),
            planted is not None and planted in called, planted is not None and planted in top3,
            "%s %d planted %s: called %s" % (kind, k, planted, ", ".join(called) or "none"))


def calibration_rows(path):
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        return [dict(zip(header, line.rstrip("\n").split("\t"))) for line in f]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cisprog", default=os.path.join(ROOT, "build", "cisprog"))
    ap.add_argument("--analyses", type=int, default=40, help="analyses per kind of data set")
    ap.add_argument("--jobs", type=int, default=2, help="analyses at once")
    ap.add_argument("--threads", type=int, default=1, help="-n of each analysis")
    ap.add_argument("--kinds", default="shuffled-example,shuffled-real,no-motif,no-motif-large,planted")
    ap.add_argument("--detail", action="store_true", help="each analysis's calls on the error stream")
    args = ap.parse_args()

    matrices = jaspar_matrices()
    if not matrices:
        sys.exit("no JASPAR collection in %s (Debian: r-bioc-pwmenrich)" % JASPAR)
    # Matrices of 8 columns or more, in an order drawn once.
    planted_matrices = [m for m in matrices if len(m[1][0]) >= 8]
    random.Random(0).shuffle(planted_matrices)
    kinds = args.kinds.split(",")
    work = tempfile.mkdtemp(prefix="enrichment-calibration.")
    # The executable alone in a directory of its own: no post-processing scripts.
    cisprog = os.path.join(work, "cisprog")
    shutil.copy(args.cisprog, cisprog)
    tally = {k: [0, 0, 0, 0, 0, 0, 0] for k in kinds}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        jobs = [pool.submit(analyse, cisprog, kind, k, work, planted_matrices, args.threads)
                for kind in kinds for k in range(args.analyses)]
        for job in concurrent.futures.as_completed(jobs):
            kind, tested, called, p05, p01, planted_called, planted_top3, detail = job.result()
            if args.detail:
                print(detail, file=sys.stderr)
            t = tally[kind]
            for i, v in enumerate((1, tested, called, p05, p01, planted_called, planted_top3)):
                t[i] += v
    shutil.rmtree(work)
    print("kind\tanalyses\tany_enriched\tp_below_0.05\tp_below_0.01\tplanted_enriched\tplanted_in_top3")
    for kind in kinds:
        n, tested, called, p05, p01, planted_called, planted_top3 = tally[kind]
        cells = [kind, str(n), "%d (%.1f%%)" % (called, 100.0 * called / n),
                 "%.2f%%" % (100.0 * p05 / max(1, tested)), "%.2f%%" % (100.0 * p01 / max(1, tested))]
        if kind == "planted":
            cells += ["%d (%.1f%%)" % (planted_called, 100.0 * planted_called / n),
                      "%d (%.1f%%)" % (planted_top3, 100.0 * planted_top3 / n)]
        print("\t".join(cells))


if __name__ == "__main__":
    main()
