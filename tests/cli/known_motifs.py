#!/usr/bin/env python3
"""Known motifs, end to end: sites drawn from a JASPAR matrix of the installed
collection (CTCF, MA0139.1) planted in 48 of 80 random sequences. With
--discover, that matrix is among the three most enriched known motifs, and it
is the best known match of the motif found at its sites.

    known_motifs.py CISPROG

Exits 77 (skipped) without the collection (Debian: r-bioc-pwmenrich), except
under CI=true, where that fails.
"""
import os
import random
import subprocess
import sys
import tempfile

MATRIX = "MA0139.1"
COMPLEMENT = str.maketrans("ACGT", "TGCA")
OPTIONS = ["--discover", "-t", "4", "-n", "2", "-i", "1000", "-c", "100", "-r", "4", "-m", "6",
           "--no-scripts"]


def collection_file():
    directory = os.environ.get("CISPROG_JASPAR_DIR") or "/usr/lib/R/site-library/PWMEnrich/extdata"
    return os.path.join(directory, "pfm_vertebrates.txt")


def read_counts(path, identifier):
    """The count rows A, C, G, T of one matrix of a JASPAR file."""
    lines = open(path).read().splitlines()
    at = next(i for i, line in enumerate(lines) if line.split()[:1] == [">" + identifier])
    return [[float(v) for v in lines[at + 1 + b].replace("[", " ").replace("]", " ").split()
             if v not in "ACGT"] for b in range(4)]


def planted_set(counts, path, rng):
    """80 sequences of 300 random bases, 3 in 5 with a site drawn from the
    matrix on either strand; {sequence number: (start, end)} of the sites."""
    width = len(counts[0])
    planted = {}
    with open(path, "w") as out:
        for s in range(80):
            seq = [rng.choice("ACGT") for _ in range(300)]
            if s % 5 < 3:
                site = "".join(rng.choices("ACGT", weights=[counts[b][j] for b in range(4)])[0]
                               for j in range(width))
                if rng.random() < 0.5:
                    site = site.translate(COMPLEMENT)[::-1]
                at = rng.randrange(0, 300 - width)
                seq[at:at + width] = site
                planted[s + 1] = (at, at + width)
            out.write(">s%d\n%s\n" % (s + 1, "".join(seq)))
    return planted


def table(path):
    with open(path) as fh:
        header = fh.readline().rstrip("\n").split("\t")
        return [dict(zip(header, line.rstrip("\n").split("\t"))) for line in fh]


def sites_at(info, motifs, planted):
    """Per motif number, how many of its sites overlap a planted site."""
    numbers = [int(m["motif"]) for m in motifs]
    widths = {int(m["motif"]): int(m["width"]) for m in motifs}
    hits = dict.fromkeys(numbers, 0)
    with open(info) as fh:
        for line in fh:
            fields = line.rstrip("\n").split("\t")[:-1]
            seq = int(fields[0])
            for k, field in zip(numbers, fields[len(fields) - len(numbers):]):
                if field != "NA" and seq in planted:
                    start = int(field.lstrip("-"))
                    lo, hi = planted[seq]
                    hits[k] += start < hi and start + widths[k] > lo
    return hits


def main():
    cisprog = sys.argv[1]
    path = collection_file()
    if not os.path.isfile(path):
        message = "no JASPAR collection at %s (Debian: r-bioc-pwmenrich)" % path
        if os.environ.get("CI"):
            sys.exit("FAIL: " + message)
        print("SKIPPED: " + message)
        sys.exit(77)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        fasta = os.path.join(work, "planted.fa")
        planted = planted_set(read_counts(path, MATRIX), fasta, random.Random(1))
        out = os.path.join(work, "out")
        env = {k: v for k, v in os.environ.items() if k != "CISPROG_MOTIF_DB"}
        subprocess.run([cisprog, "-f", fasta, "-o", out] + OPTIONS, env=env, check=True,
                       stdout=subprocess.DEVNULL)
        best = os.path.join(out, "bestSolution")

        top = [row["id"] for row in table(os.path.join(best, "known_enrichment.tsv"))[:3]]
        if MATRIX not in top:
            failures.append("%s is not among the three most enriched known motifs: %s" % (MATRIX, top))

        motifs = table(os.path.join(best, "motifs.tsv"))
        hits = sites_at(os.path.join(best, "info.txt"), motifs, planted)
        found = max(hits, key=hits.get) if hits else None
        if found is None or hits[found] < len(planted) // 2:
            failures.append("no motif holds half of the %d planted sites: %s" % (len(planted), hits))
        else:
            matches = [m for m in table(os.path.join(best, "known_matches.tsv"))
                       if int(m["motif"]) == found]
            if not matches or matches[0]["id"] != MATRIX:
                failures.append("the best known match of motif %d (at %d planted sites) is %s, not %s"
                                % (found, hits[found], matches[0]["id"] if matches else None, MATRIX))
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("PASS: %s planted: among the three most enriched known motifs, and the best known match "
          "of the motif found at its sites" % MATRIX)


if __name__ == "__main__":
    main()
