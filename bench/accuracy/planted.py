#!/usr/bin/env python3
"""Planted data sets with a known answer, and the true-matrix scan.

A set is random DNA from a first-order Markov background, its sequences in
programs that differ in which motifs they carry; a carried motif gets one site,
its bases drawn from the motif's matrix, on either strand. The matrices are
made from published consensus sites of well-studied yeast factors: a base of
the consensus takes 0.9 of its column (a two-base code 0.45 each, N a
quarter each), the other bases share the rest.

    planted.py SET PREFIX     writes PREFIX.fa and PREFIX.truth.tsv

The truth file has the layout of examples/make_example.py: a "# planted
consensus:" line, then per sequence its index, header, program and
motif:position:strand for every site (0-based leftmost forward position).
Every set depends only on its name: the generator is the examples' own.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "examples"))
from make_example import BASES, Lcg, reverse_complement  # noqa: E402

IUPAC = {"A": "A", "C": "C", "G": "G", "T": "T", "R": "AG", "Y": "CT", "S": "CG",
         "W": "AT", "K": "GT", "M": "AC", "N": "ACGT"}

# Consensus sites of the literature (yeast factors; the CRE is the
# palindromic cAMP response element of the bZIP factors).
MOTIFS = {
    "EBOX": "CACGTG",          # bHLH E-box (Cbf1, Pho4)
    "REB1": "TTACCCGG",        # Reb1
    "GCN4": "ATGASTCAT",       # Gcn4 (AP-1 site)
    "RAP1": "ACACCCATACAT",    # Rap1
    "SCB": "TCACGAAAA",        # SBF (Swi4/Swi6) cell-cycle box
    "CRE": "TGACGTCA",         # palindromic CRE
}

# First-order background of AT-rich promoters, CpG depleted: row = previous
# base, columns A C G T.
BACKGROUND = [[0.34, 0.17, 0.18, 0.31],
              [0.35, 0.21, 0.09, 0.35],
              [0.31, 0.20, 0.20, 0.29],
              [0.24, 0.18, 0.20, 0.38]]

# name: (motifs, programs as lists of motif indices, sequences per program,
# shortest and longest length, chance that a sequence carries a motif of its
# program).
SETS = {
    "ebox60": (["EBOX"], [[0]], [200], (300, 300), 0.6),
    "four3": (["REB1", "GCN4", "RAP1", "SCB"], [[0, 1], [1, 2], [3]], [200, 200, 200],
              (500, 500), 0.9),
    "two_var": (["REB1", "GCN4"], [[0], [1]], [100, 100], (200, 600), 0.9),
    "small20": (["RAP1"], [[0]], [20], (300, 300), 0.9),
    "palindrome": (["CRE"], [[0]], [200], (300, 300), 0.6),
    "negative": ([], [[]], [200], (300, 300), 0.0),
}


def matrix(consensus):
    """Columns of base probabilities (A, C, G, T)."""
    columns = []
    for code in consensus:
        bases = IUPAC[code]
        share = 0.9 / len(bases) if len(bases) < 4 else 0.25
        rest = (1 - share * len(bases)) / (4 - len(bases)) if len(bases) < 4 else 0
        columns.append([share if b in bases else rest for b in BASES])
    return columns


def draw(rng, probabilities):
    u, acc = rng.uniform(), 0.0
    for i, p in enumerate(probabilities):
        acc += p
        if u < acc:
            return i
    return len(probabilities) - 1


def background_sequence(rng, length):
    codes = [draw(rng, [0.25] * 4)]
    while len(codes) < length:
        codes.append(draw(rng, BACKGROUND[codes[-1]]))
    return "".join(BASES[c] for c in codes)


def place(rng, length, widths):
    for _ in range(1000):
        starts = [rng.below(length - w + 1) for w in widths]
        spans = sorted(zip(starts, widths))
        if all(a + wa + 2 <= b for (a, wa), (b, _) in zip(spans, spans[1:])):
            return starts
    sys.exit("cannot place the sites: sequences too short")


def make_set(name):
    """(fasta records [(header, text)], truth lines, consensus list)."""
    names, programs, sizes, (shortest, longest), presence = SETS[name]
    rng = Lcg(sum(ord(c) for c in name))
    matrices = [matrix(MOTIFS[n]) for n in names]
    records, truth, index = [], [], 0
    for p, own in enumerate(programs):
        for _ in range(sizes[p]):
            index += 1
            length = shortest + rng.below(longest - shortest + 1)
            header = "seq%03d_p%d" % (index, p + 1)
            carried = [m for m in own if rng.uniform() < presence]
            seq = list(background_sequence(rng, length))
            starts = place(rng, length, [len(matrices[m]) for m in carried])
            sites = []
            for m, start in zip(carried, starts):
                site = "".join(BASES[draw(rng, col)] for col in matrices[m])
                strand = "+"
                if rng.below(2) == 1:
                    site, strand = reverse_complement(site), "-"
                seq[start:start + len(site)] = site
                sites.append("%d:%d:%s" % (m + 1, start, strand))
            records.append((header, "".join(seq)))
            truth.append("\t".join([str(index), header, str(p + 1)] + sites) + "\n")
    return records, truth, [MOTIFS[n] for n in names]


def write_set(name, prefix):
    records, truth, consensus = make_set(name)
    with open(prefix + ".fa", "w") as f:
        for header, text in records:
            f.write(">%s\n" % header)
            f.writelines(text[i:i + 60] + "\n" for i in range(0, len(text), 60))
    with open(prefix + ".truth.tsv", "w") as f:
        f.write("# planted consensus: %s\n" % " ".join(
            "%d:%s" % (m + 1, c) for m, c in enumerate(consensus)))
        f.writelines(truth)


def scan(records, consensus, counts):
    """The true-matrix scan: for each planted motif, the best window of every
    sequence (either strand) by log odds of the planted matrix against the
    true background, and of those the `counts[m]` best sequences. Returns, per
    motif, {sequence index: (position, strand)}."""
    code = {b: i for i, b in enumerate(BASES)}
    found = []
    for m, cons in enumerate(consensus):
        logm = [[math.log(p) for p in col] for col in matrix(cons)]
        logm_rc = [list(reversed(col)) for col in reversed(logm)]
        w = len(logm)
        best = []
        for i, (_, text) in enumerate(records):
            c = [code[b] for b in text]
            back = [math.log(0.25)] + [math.log(BACKGROUND[c[t - 1]][c[t]])
                                       for t in range(1, len(c))]
            top = None
            for s in range(len(c) - w + 1):
                lb = sum(back[s:s + w])
                f = sum(logm[j][c[s + j]] for j in range(w)) - lb
                r = sum(logm_rc[j][c[s + j]] for j in range(w)) - lb
                for score, strand in ((f, "+"), (r, "-")):
                    if top is None or score > top[0]:
                        top = (score, s, strand)
            best.append((top[0], i, top[1], top[2]))
        best.sort(key=lambda t: (-t[0], t[1]))
        found.append({i: (s, strand) for _, i, s, strand in best[:counts[m]]})
    return found


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in SETS:
        sys.exit("usage: planted.py {%s} PREFIX" % ",".join(SETS))
    write_set(sys.argv[1], sys.argv[2])
