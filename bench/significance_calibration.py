#!/usr/bin/env python3
"""Calibration of the motif significance figure.

Runs whole analyses on data sets made for the purpose and counts, per kind of
data set, the analyses that call at least one motif significant (motifs.tsv,
column `significant`):

  shuffled-example   dinucleotide shuffles of examples/example.fa (its motifs
                     destroyed, its composition kept)
  shuffled-real      dinucleotide shuffles of real fly enhancer sequences
                     (tinman-early-top20.fa of r-bioc-pwmenrich), when installed
  no-motif           random sequences made by make_example.py with no site
  planted            30 random sequences of 200 bases, each carrying one site of
                     a 12-base motif of 10 bits (--bits), on either strand
  planted-short      the same with sequences of 100 bases (not in the default
                     kinds; without the seeded motif, --seeded-starts 0 in
                     --options, the learning keeps no motif in most of these)
  shuffled-crp       dinucleotide shuffles of the 18 CRP fragments of glam2's
                     examples (105 bases each), when installed
  shuffled-gal       dinucleotide shuffles of the six GAL promoters of
                     libtfbs-perl's examples (800 bases each), when installed
  shuffled-four3     dinucleotide shuffles of bench/accuracy's four3 set (600
                     sequences of 500 bases on an AT-rich, CpG-poor chain)
  no-motif-600       random sequences without a motif, 600 of 500 bases

For the motif-free kinds the share is the rate of false calls. For the
planted kinds the power counts the analyses where a significant motif matches
the planted consensus (8 of its 12 letters on one strand); `planted_learned`
counts those where the learning found such a motif at all, significant or
not, and `called_of_learned` how many of those the figure called.

    python3 bench/significance_calibration.py --cisprog build/cisprog --analyses 40

With --seeded-search BIN (the bench target seeded_motifs_bench) it runs the
several-motif seeded search of --discover alone instead of whole analyses:
an analysis calls the motifs the runs would be offered (low-complexity ones
apart), so the share of motif-free analyses with a call is the search's rate
of false motifs per analysis, and `low_complexity` counts the analyses in
which it marked one. `--options "-n 1 --single"` runs the one seeded motif of
a run without --discover instead, for comparison.

    cmake --build build --target seeded_motifs_bench
    python3 bench/significance_calibration.py --seeded-search build/bench/seeded_motifs_bench \
        --analyses 100 --kinds shuffled-example,shuffled-real,no-motif,shuffled-four3,no-motif-600,planted
"""
import argparse
import concurrent.futures
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
REAL = "/usr/lib/R/site-library/PWMEnrich/extdata/tinman-early-top20.fa"
SMALL = {"shuffled-crp": "/usr/share/doc/glam2/examples/crp0.s",
         "shuffled-gal": "/usr/share/doc/libtfbs-perl/examples/t/test_meme.fa"}
COMPLEMENT = str.maketrans("ACGT", "TGCA")


def read_fasta(path):
    records = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith(">"):
                records.append([line[1:], []])
            elif records:
                records[-1][1].append(line.upper())
    return [(h, "".join(s)) for h, s in records]


def write_fasta(path, records):
    with open(path, "w") as f:
        for h, s in records:
            f.write(">%s\n" % h)
            for i in range(0, len(s), 60):
                f.write(s[i:i + 60] + "\n")


def shuffle_run(s, rng):
    """A dinucleotide-preserving shuffle: a random Eulerian walk that starts
    with s[0] and ends with s[-1]."""
    if len(s) < 3:
        return s
    exits = {}
    for a, b in zip(s, s[1:]):
        exits.setdefault(a, []).append(b)
    last = s[-1]
    while True:
        chosen = {v: rng.randrange(len(e)) for v, e in exits.items() if v != last}
        ok = True
        for v in chosen:
            u, steps = v, 0
            while u != last and steps <= 4:
                u = exits[u][chosen[u]]
                steps += 1
            ok = ok and u == last
        if ok:
            break
    walk = {}
    for v, e in exits.items():
        e = list(e)
        tail = []
        if v != last:
            tail = [e.pop(chosen[v])]
        rng.shuffle(e)
        walk[v] = e + tail
    out, v = [s[0]], s[0]
    used = {v: 0 for v in walk}
    for _ in range(len(s) - 1):
        v = walk[v][used[v]]
        used[out[-1]] += 1
        out.append(v)
    return "".join(out)


def dinucleotide_shuffle(seq, rng):
    parts, run = [], []
    for c in seq:
        if c in "ACGT":
            run.append(c)
        else:
            parts.append(shuffle_run("".join(run), rng))
            run = []
            parts.append(c)
    parts.append(shuffle_run("".join(run), rng))
    return "".join(parts)


def planted_noise(width, bits):
    """The chance of replacing a site base that gives `bits` over `width` columns."""
    def column_bits(p):
        q = (1 - p) / 3
        return 2 + p * math.log2(p) + 3 * q * math.log2(q)
    lo, hi = 0.0, 0.99
    for _ in range(60):
        mid = (lo + hi) / 2
        p = 1 - 0.75 * mid
        if column_bits(p) * width > bits:
            lo = mid
        else:
            hi = mid
    return lo


def make_data(kind, k, work, bits):
    prefix = os.path.join(work, "%s_%03d" % (kind, k))
    maker = [sys.executable, os.path.join(ROOT, "examples", "make_example.py"), "--out", prefix,
             "--seed", str(1000 + k)]
    planted = None
    if kind in ("shuffled-example", "shuffled-real") or kind in SMALL:
        source = (os.path.join(ROOT, "examples", "example.fa") if kind == "shuffled-example"
                  else SMALL.get(kind, REAL))
        rng = random.Random(k)
        write_fasta(prefix + ".fa", [(h, dinucleotide_shuffle(s, rng)) for h, s in read_fasta(source)])
    elif kind == "no-motif":
        subprocess.run(maker + ["--motifs", "1", "--presence", "0"], check=True)
    elif kind == "no-motif-600":
        subprocess.run(maker + ["--motifs", "1", "--presence", "0", "--per-program", "600",
                                "--length", "500"], check=True)
    elif kind == "shuffled-four3":
        subprocess.run([sys.executable, os.path.join(HERE, "accuracy", "planted.py"), "four3",
                        prefix + ".source"], check=True, stdout=subprocess.DEVNULL)
        rng = random.Random(k)
        write_fasta(prefix + ".fa", [(h, dinucleotide_shuffle(s, rng))
                                     for h, s in read_fasta(prefix + ".source.fa")])
    else:
        length = "100" if kind == "planted-short" else "200"
        subprocess.run(maker + ["--motifs", "1", "--programs", "1", "--presence", "1",
                                "--length", length,
                                "--noise", "%.4f" % planted_noise(12, bits)], check=True)
        with open(prefix + ".truth.tsv") as f:
            planted = f.readline().split(":")[-1].strip()
    return prefix + ".fa", planted


def matches(consensus, planted):
    """At least 8 of the planted letters on one strand at some offset."""
    best = 0
    for target in (planted, planted.translate(COMPLEMENT)[::-1]):
        for off in range(-len(target) + 1, len(consensus)):
            hits = sum(1 for j, c in enumerate(target)
                       if 0 <= off + j < len(consensus) and consensus[off + j].upper() == c)
            best = max(best, hits)
    return best >= 8


def search_alone(search, kind, k, work, options, bits):
    """The seeded search alone: the motifs the runs would be offered (with
    --single in the options, the one seeded motif of a run without
    --discover)."""
    fasta, planted = make_data(kind, k, work, bits)
    mode = ["--seeded-starts", "1000"] if "--single" in options else ["--discover"]
    options = [o for o in options if o != "--single"]
    result = subprocess.run([search] + mode + ["-f", fasta, "-o", "unused", "-a", str(k + 1)]
                            + options, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, check=True)
    called, found, repeats, rows = 0, False, 0, []
    for line in result.stdout.splitlines():
        if not line.startswith("motif\t"):
            continue
        _, consensus, width, sites, log10p, verdict = line.split("\t")
        rows.append("%s %s %s %s %s" % (consensus, width, sites, log10p, verdict))
        if verdict == "offered":
            called += 1
            found = found or (bool(planted) and matches(consensus, planted))
        else:
            repeats += 1
    return kind, called, found, found, repeats, "%s %d planted %s: %s" % (
        kind, k, planted, "; ".join(rows))


def analyse(cisprog, kind, k, work, options, bits):
    fasta, planted = make_data(kind, k, work, bits)
    out = os.path.join(work, "%s_%03d.out" % (kind, k))
    subprocess.run([cisprog, "-f", fasta, "-o", out, "-a", str(k + 1)] + options,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    called, found, learned, rows = 0, False, False, []
    with open(os.path.join(out, "bestSolution", "motifs.tsv")) as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            rows.append("%s %s sites %s bits E=%s" % (row["consensus"], row["sites"],
                                                      row["information_bits"], row["significance"]))
            planted_here = bool(planted) and matches(row["consensus"], planted)
            learned = learned or planted_here
            if row["significant"] == "yes":
                called += 1
                found = found or planted_here
    shutil.rmtree(out)
    return kind, called, found, learned, 0, "%s %d planted %s: %s" % (
        kind, k, planted, "; ".join(rows))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cisprog", default=os.path.join(ROOT, "build", "cisprog"))
    ap.add_argument("--analyses", type=int, default=40, help="analyses per kind of data set")
    ap.add_argument("--jobs", type=int, default=2, help="analyses at once")
    ap.add_argument("--kinds",
                    default="shuffled-example,shuffled-real,no-motif,planted")
    ap.add_argument("--options", default="-t 10 -n 1 -r 4 -m 6",
                    help="cisprog options of every analysis")
    ap.add_argument("--bits", type=float, default=10.0,
                    help="information of the planted motif (its generating matrix)")
    ap.add_argument("--detail", action="store_true",
                    help="each analysis's motifs on the error stream")
    ap.add_argument("--seeded-search", default="",
                    help="the seeded_motifs_bench program: run the seeded search alone")
    args = ap.parse_args()

    kinds = [k for k in args.kinds.split(",")
             if os.path.exists({"shuffled-real": REAL}.get(k, SMALL.get(k, ROOT)))]
    options = args.options.split()
    if args.seeded_search and args.options == ap.get_default("options"):
        options = ["-n", "1"]
    # The executable alone in a directory of its own: the post-processing
    # scripts are not wanted here.
    work = tempfile.mkdtemp(prefix="calibration.")
    cisprog = os.path.join(work, "cisprog")
    shutil.copy(args.seeded_search or args.cisprog, cisprog)
    run = search_alone if args.seeded_search else analyse
    # analyses, with a call, planted motif called, planted motif learned,
    # with a low-complexity motif marked
    tally = {k: [0, 0, 0, 0, 0] for k in kinds}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        jobs = [pool.submit(run, cisprog, kind, k, work, options, args.bits)
                for kind in kinds for k in range(args.analyses)]
        for job in concurrent.futures.as_completed(jobs):
            kind, called, found, learned, repeats, detail = job.result()
            if args.detail:
                print(detail, file=sys.stderr)
            tally[kind][0] += 1
            tally[kind][1] += called > 0
            tally[kind][2] += found
            tally[kind][3] += learned
            tally[kind][4] += repeats > 0
    shutil.rmtree(work)
    print("kind\tanalyses\tany_significant\tplanted_called\tplanted_learned\tcalled_of_learned"
          + ("\tlow_complexity" if args.seeded_search else ""))
    for kind in kinds:
        n, called, found, learned, repeats = tally[kind]
        cells = [kind, str(n), "%d (%.1f%%)" % (called, 100.0 * called / n)]
        if kind.startswith("planted"):
            cells += ["%d (%.1f%%)" % (found, 100.0 * found / n),
                      "%d (%.1f%%)" % (learned, 100.0 * learned / n),
                      "%d of %d" % (found, learned)]
        elif args.seeded_search:
            cells += ["", "", ""]
        if args.seeded_search:
            cells.append("%d (%.1f%%)" % (repeats, 100.0 * repeats / n))
        print("\t".join(cells))


if __name__ == "__main__":
    main()
