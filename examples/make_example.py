#!/usr/bin/env python3
"""Makes a synthetic data set: random DNA with planted motif sites, the
sequences falling into programs that differ in which motifs they carry.

Writes PREFIX.fa (the sequences) and PREFIX.truth.tsv (one line per sequence:
index, header, program, then motif:position:strand for every planted site,
positions 0-based on the forward strand, leftmost base).

The output depends only on the arguments: the generator is a fixed linear
congruential one, not the interpreter's, so every Python 3 gives the same
files.
"""
import argparse
import sys


class Lcg:
    """64-bit linear congruential generator (Knuth's MMIX constants)."""

    def __init__(self, seed):
        self.state = (seed * 2862933555777941757 + 3037000493) % (1 << 64)

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return self.state >> 33  # 31 good bits

    def below(self, n):
        return self.next() % n

    def uniform(self):
        return self.next() / float(1 << 31)


BASES = "ACGT"
COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}


def reverse_complement(s):
    return "".join(COMPLEMENT[c] for c in reversed(s))


def parse_programs(text):
    """'1,2;2,3;4' -> [[0, 1], [1, 2], [3]] (motifs numbered from 1)."""
    programs = []
    for group in text.split(";"):
        programs.append([int(m) - 1 for m in group.split(",") if m.strip()])
    return programs


def make_consensus(rng, width):
    # No base more than twice in a row, so no motif is a low-complexity run.
    s = []
    while len(s) < width:
        b = BASES[rng.below(4)]
        if len(s) >= 2 and s[-1] == b and s[-2] == b:
            continue
        s.append(b)
    return "".join(s)


def make_site(rng, consensus, noise):
    site = []
    for c in consensus:
        site.append(BASES[rng.below(4)] if rng.uniform() < noise else c)
    return "".join(site)


def place(rng, length, widths, gap):
    """Non-overlapping leftmost positions for windows of the given widths."""
    for _ in range(1000):
        starts = [rng.below(length - w + 1) for w in widths]
        spans = sorted(zip(starts, widths))
        if all(a + wa + gap <= b for (a, wa), (b, _) in zip(spans, spans[1:])):
            return starts
    sys.exit("cannot place the sites: sequences too short")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", required=True, help="output prefix")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--motifs", type=int, default=4)
    ap.add_argument("--width", type=int, default=12)
    ap.add_argument("--programs", default="1,2;2,3;4",
                    help="motifs of each program, programs separated by ';'")
    ap.add_argument("--per-program", type=int, default=30)
    ap.add_argument("--length", type=int, default=300)
    ap.add_argument("--presence", type=float, default=0.9,
                    help="chance that a sequence carries a motif of its program")
    ap.add_argument("--stray", type=float, default=0.0,
                    help="chance that it carries a motif of no program of its own")
    ap.add_argument("--noise", type=float, default=0.1,
                    help="chance that a site base is replaced by a random one")
    ap.add_argument("--forward-only", action="store_true",
                    help="plant every site on the forward strand")
    args = ap.parse_args()

    rng = Lcg(args.seed)
    programs = parse_programs(args.programs)
    consensus = [make_consensus(rng, args.width) for _ in range(args.motifs)]

    fasta, truth = [], []
    index = 0
    for p, own in enumerate(programs):
        for _ in range(args.per_program):
            index += 1
            header = "seq%03d_p%d" % (index, p + 1)
            carried = []
            for m in range(args.motifs):
                chance = args.presence if m in own else args.stray
                if rng.uniform() < chance:
                    carried.append(m)
            seq = [BASES[rng.below(4)] for _ in range(args.length)]
            starts = place(rng, args.length, [args.width] * len(carried), 2)
            sites = []
            for m, start in zip(carried, starts):
                site = make_site(rng, consensus[m], args.noise)
                strand = "+"
                if not args.forward_only and rng.below(2) == 1:
                    site, strand = reverse_complement(site), "-"
                seq[start:start + args.width] = site
                sites.append("%d:%d:%s" % (m + 1, start, strand))
            text = "".join(seq)
            fasta.append(">%s\n" % header)
            fasta.extend(text[i:i + 60] + "\n" for i in range(0, len(text), 60))
            truth.append("\t".join([str(index), header, str(p + 1)] + sites) + "\n")

    with open(args.out + ".fa", "w") as f:
        f.writelines(fasta)
    with open(args.out + ".truth.tsv", "w") as f:
        f.write("# planted consensus: %s\n" % " ".join(
            "%d:%s" % (m + 1, c) for m, c in enumerate(consensus)))
        f.writelines(truth)


if __name__ == "__main__":
    main()
