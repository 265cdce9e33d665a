#!/usr/bin/env python3
"""Small real sets with a known motif, as Debian packages ship them: does
cisprog find the motif, and call it significant?

    python3 bench/accuracy/real_sets.py [--cisprog build/cisprog] [--work DIR]
        [--sets crp,gal,tinman] [--modes default,exact,discover] [--threads N]
        [--reuse] [--extra "..."]

The sets: 18 CRP-binding fragments of E. coli (glam2's examples, the CRP
site TGTGA-N6-TCACA), six yeast GAL promoters (libtfbs-perl's examples, the
Gal4 site CGG-N11-CCG) and 20 Tinman-bound fly enhancers (r-bioc-pwmenrich,
JASPAR MA0247.1). Every call is a whole default analysis with --no-scripts.
For each set and mode it prints the reported motif closest to the known one:
the mean Pearson correlation of their columns over the known motif's
defined columns (N columns of a consensus are left out; a column beyond the
reported motif counts 0), at the best offset and strand; the known motif is
found when that is at least 0.7. It also says whether that motif is called
significant, how many low-complexity motifs are (when motifs.tsv marks
them), and, for a known motif of the installed collections, how the known
matrix itself fares in the input's known-motif enrichment
(known_enrichment.tsv: sequences carrying a site against dinucleotide
shuffles), which says whether the input holds the motif's sites at all.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import accuracy  # noqa: E402
import planted  # noqa: E402
import shipped  # noqa: E402

FOUND = 0.7
SETS = {
    # name: (shipped file, known motif: an IUPAC consensus or a JASPAR ID, what it is)
    "crp": ("crp", "TGTGANNNNNNTCACA", "CRP, 18 E. coli fragments"),
    "gal": ("gal", "CGGNNNNNNNNNNNCCG", "Gal4, 6 yeast GAL promoters"),
    "tinman": ("tinman", "MA0247.1", "Tinman, 20 fly enhancers"),
}


def known_columns(known):
    """(columns of base probabilities, indices of the defined columns)."""
    if known.startswith("MA"):
        counts = shipped.read_jaspar(shipped.find("jaspar_insects"), known)
        columns = [[c / sum(col) for c in col] for col in counts]
        return columns, list(range(len(columns)))
    return planted.consensus_matrix(known), [j for j, c in enumerate(known) if c != "N"]


def read_matrices(run_dir):
    """The count matrix of every reported motif (columns of A, C, G, T)."""
    matrices, rows = [], {}
    for line in open(os.path.join(run_dir, "pssm.txt")):
        if line.startswith("Motif #") and ";" not in line:
            rows = {}
            matrices.append(rows)
        elif line[:1] in "ACGT" and "[" in line and matrices:
            rows[line[0]] = [float(x) for x in line.split("[")[1].split("]")[0].split()]
    return [[[r[b][j] for b in "ACGT"] for j in range(len(r["A"]))] for r in matrices]


def correlation(a, b):
    ma, mb = sum(a) / 4, sum(b) / 4
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va <= 0 or vb <= 0:
        return 0.0
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / (va * vb) ** 0.5


def similarity(known, defined, counts):
    """(score, offset, strand): the best mean correlation over the known
    motif's defined columns; offset is the reported motif's column (from 0)
    where the known motif starts, strand '-' for the reported motif's
    reverse complement."""
    freqs = [[c / (sum(col) or 1) for c in col] for col in counts]
    best = (0.0, 0, "+")
    for strand, motif in (("+", freqs), ("-", [col[::-1] for col in freqs[::-1]])):
        for offset in range(-len(known) + 1, len(motif)):
            total = sum(correlation(known[j], motif[j + offset]) for j in defined
                        if 0 <= j + offset < len(motif))
            score = total / len(defined)
            if score > best[0]:
                best = (score, offset, strand)
    return best


def read_table(run_dir):
    return read_table_file(os.path.join(run_dir, "motifs.tsv"))


def read_table_file(path):
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        return header, [dict(zip(header, line.rstrip("\n").split("\t"))) for line in f]


def known_enrichment(run_dir, known):
    """'carriers/sequences against shuffled carriers/sequences, E value' of
    the known matrix in the input, or '-' when it is no matrix of the
    collections."""
    path = os.path.join(run_dir, "known_enrichment.tsv")
    if not known.startswith("MA") or not os.path.exists(path):
        return "-"
    for row in read_table_file(path)[1]:
        if row["id"] == known:
            return "%s/%s vs %s/%s, E %s" % (row["input_carriers"], row["input_sequences"],
                                             row["shuffled_carriers"],
                                             row["shuffled_sequences"], row["evalue"])
    return "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cisprog", default=os.path.join(HERE, "..", "..", "build", "cisprog"))
    ap.add_argument("--work", default="real_sets_out")
    ap.add_argument("--sets", default=",".join(SETS), help="from: " + ",".join(SETS))
    ap.add_argument("--modes", default="default,exact,discover",
                    help="from: " + ",".join(accuracy.MODES))
    ap.add_argument("--threads", type=int, default=2, help="cisprog's -n")
    ap.add_argument("--extra", default="", help="further cisprog options for every run")
    ap.add_argument("--reuse", action="store_true",
                    help="score the runs already in --work instead of running them again")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    print("| set | mode | motifs | closest motif | similarity | offset, strand | significant "
          "| found | low-complexity significant | known matrix's enrichment | wall s | CPU s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name in args.sets.split(","):
        source, known, title = SETS[name]
        fasta = shipped.find(source)
        columns, defined = known_columns(known)
        for mode in args.modes.split(","):
            out = os.path.join(args.work, "%s.%s" % (name, mode))
            wall, cpu = accuracy.run_cisprog(args.cisprog, fasta, out,
                                             accuracy.MODES[mode] + args.extra.split(),
                                             args.threads, args.reuse)
            best_dir = os.path.join(out, "bestSolution")
            header, rows = read_table(best_dir)
            scores = [similarity(columns, defined, m) for m in read_matrices(best_dir)]
            low = "n/a"
            if "low_complexity" in header:
                low = str(sum(1 for r in rows if r["low_complexity"] == "yes"
                              and r["significant"] == "yes"))
            cells = ["-", "-", "-", "-", "no"]
            if scores:
                k = max(range(len(scores)), key=lambda i: scores[i][0])
                score, offset, strand = scores[k]
                cells = ["#%d %s" % (k + 1, rows[k]["consensus"]), "%.2f" % score,
                         "%d, %s" % (offset, strand), rows[k]["significant"],
                         "yes" if score >= FOUND else "no"]
            print("| %s (%s) | %s | %d | %s | %s | %s | %.0f | %.0f |"
                  % (title, known, accuracy.label(mode), len(rows), " | ".join(cells), low,
                     known_enrichment(best_dir, known), wall, cpu))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
