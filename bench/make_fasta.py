#!/usr/bin/env python3
"""Writes a reproducible random FASTA file for the benchmarks: sequences of
a fixed length in 60-column lines, with a little lower case and short N runs
as in soft-masked promoter sets."""
import argparse
import random


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bases", type=int, default=10_000_000, help="bases in all")
    parser.add_argument("--length", type=int, default=1000, help="bases per sequence")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    count = max(1, args.bases // args.length)
    with open(args.output, "w") as out:
        for i in range(count):
            seq = rng.choices("ACGTacgt", weights=[22, 28, 28, 22, 2, 3, 3, 2], k=args.length)
            for _ in range(rng.randrange(3)):  # a few short N runs
                at = rng.randrange(args.length)
                for t in range(at, min(args.length, at + rng.randrange(1, 20))):
                    seq[t] = "N"
            text = "".join(seq)
            out.write(f">seq{i + 1} synthetic\n")
            for at in range(0, len(text), 60):
                out.write(text[at:at + 60] + "\n")


if __name__ == "__main__":
    main()
