#!/usr/bin/env python3
"""Scores a run's info.txt against the truth file of a planted data set.

A planted site counts as found when some reported motif, read in one fixed
orientation, has a site in that sequence on the matching strand whose
leftmost base lies within SLACK bases of the planted one. Programs are
compared by the adjusted Rand index. Exits 1 when a motif is found at fewer
than MIN_SITES of its sites or the index is below MIN_ARI.
"""
import sys
from math import comb

SLACK = 3


def read_truth(path):
    programs, sites = [], {}
    for line in open(path):
        if line.startswith("#"):
            continue
        fields = line.rstrip("\n").split("\t")
        seq = int(fields[0]) - 1
        programs.append(int(fields[2]))
        for f in fields[3:]:
            m, pos, strand = f.split(":")
            sites.setdefault(int(m), []).append((seq, int(pos), strand))
    return programs, sites


def read_info(path):
    programs, columns = [], []
    for line in open(path):
        fields = line.rstrip("\n").split("\t")
        if fields and fields[-1] == "":
            fields.pop()
        programs.append(int(fields[2]))
        row = []
        for f in fields[3:]:
            if f == "NA":
                row.append(None)
            elif f.startswith("-"):
                row.append((int(f[1:]), "-"))
            else:
                row.append((int(f), "+"))
        columns.append(row)
    return programs, columns


def adjusted_rand(a, b):
    pairs = {}
    for x, y in zip(a, b):
        pairs[(x, y)] = pairs.get((x, y), 0) + 1
    rows, cols = {}, {}
    for (x, y), n in pairs.items():
        rows[x] = rows.get(x, 0) + n
        cols[y] = cols.get(y, 0) + n
    index = sum(comb(n, 2) for n in pairs.values())
    sa = sum(comb(n, 2) for n in rows.values())
    sb = sum(comb(n, 2) for n in cols.values())
    expected = sa * sb / comb(len(a), 2)
    top = (sa + sb) / 2
    return 1.0 if top == expected else (index - expected) / (top - expected)


def found(planted, columns, c, flip):
    hits = 0
    for seq, pos, strand in planted:
        row = columns[seq]
        if c >= len(row) or row[c] is None:
            continue
        left, s = row[c]
        want = strand if not flip else ("-" if strand == "+" else "+")
        if s == want and abs(left - pos) <= SLACK:
            hits += 1
    return hits


def main():
    truth, info = sys.argv[1], sys.argv[2]
    min_sites = float(sys.argv[3]) if len(sys.argv) > 3 else 0.8
    min_ari = float(sys.argv[4]) if len(sys.argv) > 4 else 0.8
    true_programs, planted = read_truth(truth)
    found_programs, columns = read_info(info)
    width = max((len(r) for r in columns), default=0)
    ok = True
    for m in sorted(planted):
        best = max((found(planted[m], columns, c, flip) for c in range(width)
                    for flip in (False, True)), default=0)
        share = best / len(planted[m])
        print("motif %d: %d of %d planted sites found (%.2f)" % (m, best, len(planted[m]), share))
        ok = ok and share >= min_sites
    ari = adjusted_rand(true_programs, found_programs)
    print("adjusted Rand index of the programs: %.3f" % ari)
    ok = ok and ari >= min_ari
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
