#!/usr/bin/env python3
"""Accuracy of cisprog on planted sets, with the plain score and with
--exact, against the true-matrix scan.

    python3 bench/accuracy/accuracy.py [--cisprog build/cisprog] [--work DIR]
                                       [--sets a,b] [--threads N]

For every set (planted.py) it runs cisprog at its defaults (and, where a
default -S or -C exceeds the set, again with both scaled to it), once per
score, and prints one Markdown table: per planted motif the nucleotide-level
performance coefficient nPC = nTP / (nTP + nFN + nFP) and the site-level
sensitivity, the reported width, the adjusted Rand index of the grouping, the
motifs and programs reported, and the wall time. A planted site is found by a
reported one of the matched motif that covers at least a quarter of it; each
planted motif is matched to the reported motif of highest nPC.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "cli"))
import planted  # noqa: E402
from check_recovery import adjusted_rand  # noqa: E402

DEFAULT_S = 20
DEFAULT_C = 20


def read_truth(path):
    programs, sites, consensus = [], [], []
    for line in open(path):
        if line.startswith("#"):
            consensus = [c.split(":")[1] for c in line.split(": ", 1)[1].split()]
            sites = [[] for _ in consensus]
            continue
        fields = line.rstrip("\n").split("\t")
        seq = int(fields[0]) - 1
        programs.append(int(fields[2]))
        for f in fields[3:]:
            m, pos, strand = f.split(":")
            sites[int(m) - 1].append((seq, int(pos), strand))
    return programs, sites, consensus


def read_solution(run_dir):
    """Programs per sequence, and per reported motif its width and sites."""
    widths = []
    for line in open(os.path.join(run_dir, "pssm.txt")):
        if line.startswith("Motif widths:"):
            widths = [int(w) for w in line.split(":")[1].split()]
    programs, motifs = [], [[] for _ in widths]
    for line in open(os.path.join(run_dir, "info.txt")):
        fields = line.rstrip("\n").split("\t")
        if fields and fields[-1] == "":
            fields.pop()
        seq = int(fields[0]) - 1
        programs.append(int(fields[2]))
        for k, f in enumerate(fields[3:]):
            if f != "NA":
                motifs[k].append((seq, int(f.lstrip("-")), "-" if f.startswith("-") else "+"))
    return programs, [(w, s) for w, s in zip(widths, motifs)]


def nucleotides(sites, width):
    return {(seq, pos + t) for seq, pos, _ in sites for t in range(width)}


def compare(planted_sites, planted_width, sites, width):
    """(nPC, site sensitivity) of reported sites against planted ones."""
    truth = nucleotides(planted_sites, planted_width)
    got = nucleotides(sites, width)
    tp = len(truth & got)
    union = len(truth | got)
    npc = tp / union if union else 0.0
    by_seq = {}
    for seq, pos, _ in sites:
        by_seq.setdefault(seq, []).append(pos)
    need = max(1, (planted_width + 3) // 4)
    hit = 0
    for seq, pos, _ in planted_sites:
        for p in by_seq.get(seq, []):
            if min(pos + planted_width, p + width) - max(pos, p) >= need:
                hit += 1
                break
    return npc, (hit / len(planted_sites) if planted_sites else 0.0)


def score_motifs(truth_sites, consensus, reported):
    """Per planted motif: (nPC, sensitivity, reported width or None)."""
    out = []
    for m, cons in enumerate(consensus):
        best = (0.0, 0.0, None)
        for width, sites in reported:
            npc, sn = compare(truth_sites[m], len(cons), sites, width)
            if npc > best[0]:
                best = (npc, sn, width)
        out.append(best)
    return out


def scan_result(records, truth_sites, consensus, programs):
    """The scan's motif scores and grouping: each sequence joins the planted
    program whose motifs (those most of its sequences carry) differ least
    from the motifs the scan found in it; ties go to the larger program."""
    found = planted.scan(records, consensus, [len(s) for s in truth_sites])
    reported = [(len(cons), [(i, p, s) for i, (p, s) in f.items()])
                for cons, f in zip(consensus, found)]
    members = {}
    for i, p in enumerate(programs):
        members.setdefault(p, []).append(i)
    carriers = [{seq for seq, _, _ in sites} for sites in truth_sites]
    own = {p: [2 * sum(i in c for i in seqs) > len(seqs) for c in carriers]
           for p, seqs in members.items()}
    groups = []
    for i in range(len(programs)):
        pattern = [i in f for f in found]
        groups.append(min(own, key=lambda p: (sum(a != b for a, b in zip(own[p], pattern)),
                                              -len(members[p]), p)))
    return score_motifs(truth_sites, consensus, reported), groups


def run_cisprog(cisprog, fasta, out, options, threads, reuse):
    """Runs cisprog into `out` and returns its wall time; with `reuse`, an
    earlier run's directory and time are taken as they are."""
    if reuse and os.path.exists(out + ".seconds"):
        return float(open(out + ".seconds").read())
    if os.path.exists(out):
        shutil.rmtree(out)
    start = time.monotonic()
    with open(out + ".log", "w") as log:
        subprocess.run([cisprog, "-f", fasta, "-o", out, "-n", str(threads)] + options,
                       stdout=log, stderr=subprocess.STDOUT, check=True)
    seconds = time.monotonic() - start
    with open(out + ".seconds", "w") as f:
        f.write("%.1f\n" % seconds)
    return seconds


def fmt(x):
    return "-" if x is None else "%.2f" % x


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cisprog", default=os.path.join(here, "..", "..", "build", "cisprog"))
    ap.add_argument("--work", default="accuracy_out")
    ap.add_argument("--sets", default=",".join(planted.SETS))
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--scores", default="plain,exact", help="which scores to run")
    ap.add_argument("--extra", default="", help="further cisprog options for every run")
    ap.add_argument("--reuse", action="store_true",
                    help="score the runs already in --work instead of running them again")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)

    print("| set | motif (sites, width) | options | score | nPC | nPC/scan | sSn | width "
          "| ARI (scan) | motifs | programs (below -C) | wall s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name in args.sets.split(","):
        prefix = os.path.join(args.work, name)
        planted.write_set(name, prefix)
        programs, truth_sites, consensus = read_truth(prefix + ".truth.tsv")
        records, _, _ = planted.make_set(name)
        n = len(programs)
        scan_motifs, scan_groups = scan_result(records, truth_sites, consensus, programs)
        scan_ari = adjusted_rand(programs, scan_groups)
        label = ["%s (%d, %d)" % (c, len(s), len(c)) for c, s in zip(consensus, truth_sites)]
        for m, (npc, sn, _) in enumerate(scan_motifs):
            print("| %s | %s | | scan | %.2f | 1.00 | %.2f | %d | %.2f | | | |"
                  % (name, label[m], npc, sn, len(consensus[m]), scan_ari))
        if not consensus:
            print("| %s | none | | scan | | | | | | 0 | | |" % name)
        fewest_sites = min((len(s) for s in truth_sites), default=n)
        variants = [("defaults", [])]
        if fewest_sites < DEFAULT_S or n < DEFAULT_C:
            s = max(2, min(fewest_sites, n) // 4)
            variants.append(("-S %d -C %d" % (s, s), ["-S", str(s), "-C", str(s)]))
        for vname, options in variants:
            for score in args.scores.split(","):
                flag = ["--exact"] if score == "exact" else []
                out = "%s.%s.%s" % (prefix, score, vname.replace(" ", ""))
                opts = options + flag + args.extra.split()
                seconds = run_cisprog(args.cisprog, prefix + ".fa", out, opts, args.threads,
                                      args.reuse)
                got_programs, reported = read_solution(os.path.join(out, "bestSolution"))
                ari = adjusted_rand(programs, got_programs)
                kept = sum(1 for _ in reported)
                sizes = [got_programs.count(p) for p in set(got_programs)]
                least = int(options[options.index("-C") + 1]) if "-C" in options else DEFAULT_C
                used = "%d (%d)" % (len(sizes), sum(1 for n in sizes if n < least))
                rows = score_motifs(truth_sites, consensus, reported) or [None]
                for m, row in enumerate(rows):
                    if row is None:
                        print("| %s | none | %s | %s | | | | | %.2f | %d | %s | %.0f |"
                              % (name, vname, score, ari, kept, used, seconds))
                        continue
                    npc, sn, width = row
                    ratio = npc / scan_motifs[m][0] if scan_motifs[m][0] else None
                    print("| %s | %s | %s | %s | %.2f | %s | %.2f | %s | %.2f | %d | %s | %.0f |"
                          % (name, label[m], vname, score, npc, fmt(ratio), sn,
                             width if width else "-", ari, kept, used, seconds))
                sys.stdout.flush()


if __name__ == "__main__":
    main()
