#!/usr/bin/env python3
"""Planted data sets with a known answer, and the true-matrix scan.

A set is random DNA from a Markov background, its sequences in programs that
differ in which motifs they carry; a carried motif gets one site, its bases
drawn from the motif's matrix, on either strand. Two backgrounds: a
first-order chain of AT-rich, CpG-poor promoters, and a third-order chain
trained on the fly upstream regions that r-bioc-biostrings ships. Two kinds
of matrix: those made from published consensus sites (a base of the
consensus takes 0.9 of its column, a two-base code 0.45 each, N a quarter
each, the other bases share the rest), and JASPAR matrices of the insect
and vertebrate collections that r-bioc-pwmenrich installs (counts plus a
quarter per base).

    planted.py SET PREFIX [--seed N]    writes PREFIX.fa and PREFIX.truth.tsv

The truth file has the layout of examples/make_example.py: a "# planted
consensus:" line, then per sequence its index, header, program and
motif:position:strand for every site (0-based leftmost forward position).
Every set depends only on its name and its seed (draw 1 is the set of that
name that this benchmark has always used): the generator is the examples'
own, and the trained background depends only on the shipped file.
"""
import argparse
import math
import os
import sys
from collections import Counter, namedtuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples"))
from make_example import BASES, Lcg, reverse_complement  # noqa: E402
import shipped  # noqa: E402

IUPAC = {"A": "A", "C": "C", "G": "G", "T": "T", "R": "AG", "Y": "CT", "S": "CG",
         "W": "AT", "K": "GT", "M": "AC", "N": "ACGT"}

# Consensus sites of the literature.
MOTIFS = {
    "EBOX": "CACGTG",          # bHLH E-box (Cbf1, Pho4)
    "REB1": "TTACCCGG",        # Reb1
    "GCN4": "ATGASTCAT",       # Gcn4 (AP-1 site)
    "RAP1": "ACACCCATACAT",    # Rap1
    "SCB": "TCACGAAAA",        # SBF (Swi4/Swi6) cell-cycle box
    "CRE": "TGACGTCA",         # palindromic CRE of the bZIP factors
    "P53": "RRRCWWGYYYRRRCWWGYYY",  # p53 response element: two half sites
    "KB": "GGGGACTTTCC",       # kappa B site of the immunoglobulin kappa enhancer
}
# JASPAR matrices, by ID.
JASPAR = {"MA0452.1": "Kr", "MA0022.1": "dl", "MA0525.1": "TP63", "MA0105.3": "NFKB1"}

# First-order background of AT-rich promoters, CpG depleted: row = previous
# base, columns A C G T.
PROMOTER = [[0.34, 0.17, 0.18, 0.31],
            [0.35, 0.21, 0.09, 0.35],
            [0.31, 0.20, 0.20, 0.29],
            [0.24, 0.18, 0.20, 0.38]]
FLY_ORDER = 3

Kind = namedtuple("Kind", "motifs programs sizes lengths presence background")
# Motifs, programs as lists of motif indices, sequences per program, shortest
# and longest length, the chance that a sequence carries a motif of its
# program, the background.
SETS = {
    "ebox60": Kind(["EBOX"], [[0]], [200], (300, 300), 0.6, "promoter"),
    "four3": Kind(["REB1", "GCN4", "RAP1", "SCB"], [[0, 1], [1, 2], [3]], [200, 200, 200],
                  (500, 500), 0.9, "promoter"),
    "unequal": Kind(["P53", "KB"], [[0], [1]], [300, 100], (200, 600), 0.9, "promoter"),
    "unequal_jaspar": Kind(["MA0525.1", "MA0105.3"], [[0], [1]], [300, 100], (200, 600), 0.9,
                           "promoter"),
    "silent_prog": Kind(["CRE", "RAP1", "SCB"], [[0, 1], [2], []], [120, 120, 120],
                        (400, 400), 0.9, "promoter"),
    "fly_jaspar": Kind(["MA0452.1", "MA0022.1"], [[0], [1]], [150, 150], (500, 500), 0.7,
                       "fly"),
    "negative": Kind([], [[]], [200], (300, 300), 0.0, "promoter"),
    "fly_negative": Kind([], [[]], [200], (500, 500), 0.0, "fly"),
    "two_var": Kind(["REB1", "GCN4"], [[0], [1]], [100, 100], (200, 600), 0.9, "promoter"),
    "small20": Kind(["RAP1"], [[0]], [20], (300, 300), 0.9, "promoter"),
    "palindrome": Kind(["CRE"], [[0]], [200], (300, 300), 0.6, "promoter"),
}

PlantedSet = namedtuple("PlantedSet", "records truth labels matrices background")


class Markov:
    """A Markov chain of order k: tables[j][context] is the distribution of
    the next base after j known bases (context their base-4 number), so the
    first bases of a sequence use the lower orders."""

    def __init__(self, tables):
        self.tables = tables
        self.order = len(tables) - 1

    def _row(self, codes, t):
        j = min(t, self.order)
        ctx = 0
        for c in codes[t - j:t]:
            ctx = ctx * 4 + c
        return self.tables[j][ctx]

    def sample(self, rng, length):
        codes = []
        while len(codes) < length:
            codes.append(draw(rng, self._row(codes, len(codes))))
        return "".join(BASES[c] for c in codes)

    def log_probabilities(self, codes):
        return [math.log(self._row(codes, t)[c]) for t, c in enumerate(codes)]


def train_markov(records, order):
    """A chain of the given order from the counts of (order + 1)-mers in real
    sequences (words with a base other than A, C, G, T are left out), one
    pseudocount per cell; the lower orders, for a sequence's first bases, from
    the same words' prefixes."""
    k = order + 1
    words = Counter()
    for _, text in records:
        text = text.upper()
        words.update(text[i:i + k] for i in range(len(text) - k + 1))
    code = {b: i for i, b in enumerate(BASES)}
    tables = []
    for j in range(k):
        counts = [[1.0] * 4 for _ in range(4 ** j)]
        for word, n in words.items():
            if all(b in code for b in word):
                ctx = 0
                for b in word[:j]:
                    ctx = ctx * 4 + code[b]
                counts[ctx][code[word[j]]] += n
        tables.append([[c / sum(row) for c in row] for row in counts])
    return Markov(tables)


_backgrounds = {}


def background(name):
    if name not in _backgrounds:
        if name == "promoter":
            _backgrounds[name] = Markov([[[0.25] * 4], PROMOTER])
        else:
            records = shipped.read_fasta(shipped.find("fly_upstream"))
            _backgrounds[name] = train_markov(records, FLY_ORDER)
    return _backgrounds[name]


def consensus_matrix(consensus):
    """Columns of base probabilities (A, C, G, T)."""
    columns = []
    for code in consensus:
        bases = IUPAC[code]
        share = 0.9 / len(bases) if len(bases) < 4 else 0.25
        rest = (1 - share * len(bases)) / (4 - len(bases)) if len(bases) < 4 else 0
        columns.append([share if b in bases else rest for b in BASES])
    return columns


def motif_matrix(name):
    if name in MOTIFS:
        return consensus_matrix(MOTIFS[name])
    counts = None
    for collection in ("jaspar_insects", "jaspar_vertebrates"):
        counts = counts or shipped.read_jaspar(shipped.find(collection), name)
    if counts is None:
        sys.exit("no JASPAR matrix %s in the installed collections" % name)
    return [[(c + 0.25) / (sum(col) + 1.0) for c in col] for col in counts]


def motif_label(name, matrix):
    """The consensus string of a planted motif (its width is the motif's)."""
    if name in MOTIFS:
        return MOTIFS[name]
    return "".join(BASES[max(range(4), key=col.__getitem__)] for col in matrix)


def motif_name(name):
    return "%s (%s)" % (JASPAR[name], name) if name in JASPAR else name


def draw(rng, probabilities):
    u, acc = rng.uniform(), 0.0
    for i, p in enumerate(probabilities):
        acc += p
        if u < acc:
            return i
    return len(probabilities) - 1


def place(rng, length, widths):
    for _ in range(1000):
        starts = [rng.below(length - w + 1) for w in widths]
        spans = sorted(zip(starts, widths))
        if all(a + wa + 2 <= b for (a, wa), (b, _) in zip(spans, spans[1:])):
            return starts
    sys.exit("cannot place the sites: sequences too short")


def make_set(name, seed=1):
    """The planted set `name`, draw `seed` (from 1)."""
    kind = SETS[name]
    rng = Lcg(sum(ord(c) for c in name) + 100003 * (seed - 1))
    matrices = [motif_matrix(m) for m in kind.motifs]
    chain = background(kind.background)
    shortest, longest = kind.lengths
    records, truth, index = [], [], 0
    for p, own in enumerate(kind.programs):
        for _ in range(kind.sizes[p]):
            index += 1
            length = shortest + rng.below(longest - shortest + 1)
            header = "seq%03d_p%d" % (index, p + 1)
            carried = [m for m in own if rng.uniform() < kind.presence]
            seq = list(chain.sample(rng, length))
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
    labels = [motif_label(m, x) for m, x in zip(kind.motifs, matrices)]
    return PlantedSet(records, truth, labels, matrices, chain)


def write_set(planted_set, prefix):
    with open(prefix + ".fa", "w") as f:
        for header, text in planted_set.records:
            f.write(">%s\n" % header)
            f.writelines(text[i:i + 60] + "\n" for i in range(0, len(text), 60))
    with open(prefix + ".truth.tsv", "w") as f:
        f.write("# planted consensus: %s\n" % " ".join(
            "%d:%s" % (m + 1, c) for m, c in enumerate(planted_set.labels)))
        f.writelines(planted_set.truth)


def scan(records, matrices, chain, counts):
    """The true-matrix scan: for each planted motif, the best window of every
    sequence (either strand) by log odds of the planted matrix against the
    true background, and of those the `counts[m]` best sequences. Returns, per
    motif, {sequence index: (position, strand)}."""
    code = {b: i for i, b in enumerate(BASES)}
    backs = [chain.log_probabilities([code[b] for b in text]) for _, text in records]
    found = []
    for m, columns in enumerate(matrices):
        logm = [[math.log(p) for p in col] for col in columns]
        logm_rc = [list(reversed(col)) for col in reversed(logm)]
        w = len(logm)
        best = []
        for i, (_, text) in enumerate(records):
            c = [code[b] for b in text]
            back = backs[i]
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
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("set", choices=sorted(SETS))
    ap.add_argument("prefix")
    ap.add_argument("--seed", type=int, default=1, help="which draw (from 1)")
    args = ap.parse_args()
    write_set(make_set(args.set, args.seed), args.prefix)
