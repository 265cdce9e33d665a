#!/usr/bin/env python3
"""Accuracy of cisprog on planted sets, per mode (the bare command, --exact,
--discover), against the true-matrix scan, over several draws of every set.

    python3 bench/accuracy/accuracy.py [--cisprog build/cisprog] [--work DIR]
        [--sets a,b] [--seeds 1,2,3] [--modes default,exact,discover]
        [--threads N] [--reuse] [--detail]

Every cisprog call is a whole default analysis (ten runs) with --no-scripts.
It prints one Markdown table, per set, mode and planted motif: the
nucleotide-level performance coefficient nPC = nTP / (nTP + nFN + nFP) of the
reported motif that gives the highest value, that nPC over the scan's, the
site-level sensitivity, the reported width, the adjusted Rand index of the
programs over the scan's, the motifs reported, called significant and called
low-complexity, and the whole process's wall and CPU seconds; then one
verdict line per set and mode against the bars (nPC at least 0.8 of the
scan's for every planted motif of 30 sites or more, ARI at least 0.8 of the
scan's where there is more than one program, no significant motif on a
motif-free control, no significant low-complexity motif), in every draw.
"""
import argparse
import hashlib
import json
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

MODES = {"default": [], "exact": ["--exact"], "discover": ["--discover"]}
# The kinds the bars are judged on; two_var, small20 and palindrome on request.
DEFAULT_SETS = "ebox60,four3,unequal,unequal_jaspar,silent_prog,fly_jaspar,negative,fly_negative"
NPC_BAR, ARI_BAR, BAR_SITES = 0.8, 0.8, 30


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


def read_calls(run_dir):
    """(motifs called significant, low-complexity motifs reported, those of
    them called significant); both None when motifs.tsv has no
    low_complexity column."""
    with open(os.path.join(run_dir, "motifs.tsv")) as f:
        header = f.readline().rstrip("\n").split("\t")
        rows = [dict(zip(header, line.rstrip("\n").split("\t"))) for line in f]
    significant = sum(1 for r in rows if r.get("significant") == "yes")
    if "low_complexity" not in header:
        return significant, None, None
    low = [r for r in rows if r["low_complexity"] == "yes"]
    return significant, len(low), sum(1 for r in low if r.get("significant") == "yes")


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


def scan_result(planted_set, truth_sites, consensus, programs):
    """The scan's motif scores and grouping: each sequence joins the planted
    program whose motifs (those most of its sequences carry) differ least
    from the motifs the scan found in it; ties go to the larger program."""
    found = planted.scan(planted_set.records, planted_set.matrices, planted_set.background,
                         [len(s) for s in truth_sites])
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


def cached_scan(prefix, planted_set, truth_sites, consensus, programs):
    """The scan of one draw, kept beside the set and redone when the set changed."""
    digest = hashlib.sha1(open(prefix + ".fa", "rb").read()).hexdigest()
    path = prefix + ".scan.json"
    if os.path.exists(path):
        kept = json.load(open(path))
        if kept["fasta"] == digest:
            return kept["motifs"], kept["ari"]
    motifs, groups = scan_result(planted_set, truth_sites, consensus, programs)
    ari = adjusted_rand(programs, groups)
    json.dump({"fasta": digest, "motifs": motifs, "ari": ari}, open(path, "w"))
    return motifs, ari


def run_cisprog(cisprog, fasta, out, options, threads, reuse):
    """Runs cisprog into `out` and returns its (wall, CPU) seconds, the CPU
    of the whole process from the kernel's accounting; with `reuse`, an
    earlier run's directory and times are taken as they are."""
    if reuse and os.path.exists(out + ".time"):
        wall, cpu = open(out + ".time").read().split()
        return float(wall), float(cpu)
    if os.path.exists(out):
        shutil.rmtree(out)
    start = time.monotonic()
    with open(out + ".log", "w") as log:
        child = subprocess.Popen([cisprog, "-f", fasta, "-o", out, "-n", str(threads),
                                  "--no-scripts"] + options, stdout=log, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("cisprog failed (%d) on %s, see %s.log" % (child.returncode, fasta, out))
    cpu = usage.ru_utime + usage.ru_stime
    with open(out + ".time", "w") as f:
        f.write("%.1f %.1f\n" % (wall, cpu))
    return wall, cpu


def one_draw(args, name, seed):
    """The scan's and every mode's figures on one draw of a set."""
    prefix = os.path.join(args.work, "%s.s%d" % (name, seed))
    planted_set = planted.make_set(name, seed)
    planted.write_set(planted_set, prefix)
    programs, truth_sites, consensus = read_truth(prefix + ".truth.tsv")
    scan_motifs, scan_ari = cached_scan(prefix, planted_set, truth_sites, consensus, programs)
    draw = {"sites": [len(s) for s in truth_sites], "scan": scan_motifs, "scan_ari": scan_ari,
            "programs": len(set(programs)), "modes": {}}
    for mode in args.modes.split(","):
        out = "%s.%s" % (prefix, mode)
        wall, cpu = run_cisprog(args.cisprog, prefix + ".fa", out,
                                MODES[mode] + args.extra.split(), args.threads, args.reuse)
        best = os.path.join(out, "bestSolution")
        got_programs, reported = read_solution(best)
        significant, low, low_called = read_calls(best)
        draw["modes"][mode] = {
            "motifs": score_motifs(truth_sites, consensus, reported),
            "ari": adjusted_rand(programs, got_programs), "reported": len(reported),
            "significant": significant, "low": low, "low_called": low_called, "wall": wall,
            "cpu": cpu}
    return draw


def mean(xs):
    return sum(xs) / len(xs) if xs else None


def fmt(x, digits=2):
    return "-" if x is None else "%.*f" % (digits, x)


def spread(xs):
    """Mean and range of figures over the draws: '0.83 (0.75–0.90)'."""
    xs = [x for x in xs if x is not None]
    if not xs:
        return "-"
    if len(xs) == 1:
        return fmt(xs[0])
    return "%s (%s–%s)" % (fmt(mean(xs)), fmt(min(xs)), fmt(max(xs)))


def each(xs):
    """A count per draw: '5/4/4' ('n/a' where no draw has the figure)."""
    if all(x is None for x in xs):
        return "n/a"
    return "/".join("n/a" if x is None else str(x) for x in xs)


def ratio(a, b):
    return a / b if b else None


def verdict(name, mode, draws):
    """One line: does every draw meet the bars?"""
    npc_fail, ari_fail, sig_fail, low_fail = [], [], [], []
    names = [planted.motif_name(m) for m in planted.SETS[name].motifs]
    for seed, d in draws:
        got = d["modes"][mode]
        for m, (npc, _, _) in enumerate(got["motifs"]):
            r = ratio(npc, d["scan"][m][0])
            if d["sites"][m] >= BAR_SITES and (r is None or r < NPC_BAR):
                npc_fail.append("%s draw %d %s" % (names[m], seed, fmt(r)))
        if d["programs"] > 1:
            r = ratio(got["ari"], d["scan_ari"])
            if r is None or r < ARI_BAR:
                ari_fail.append("draw %d %s" % (seed, fmt(r)))
        if not d["sites"] and got["significant"]:
            sig_fail.append("draw %d: %d" % (seed, got["significant"]))
        if got.get("low_called"):
            low_fail.append("draw %d: %d" % (seed, got["low_called"]))
    parts = []
    if draws[0][1]["sites"] and max(max(d["sites"]) for _, d in draws) < BAR_SITES:
        parts.append("no planted motif of %d sites or more" % BAR_SITES)
    elif draws[0][1]["sites"]:
        parts.append("nPC ≥ %.1f of scan: %s" % (NPC_BAR, "yes" if not npc_fail else
                                               "no (" + ", ".join(npc_fail) + ")"))
        if draws[0][1]["programs"] > 1:
            parts.append("ARI ≥ %.1f of scan: %s" % (ARI_BAR, "yes" if not ari_fail else
                                                   "no (" + ", ".join(ari_fail) + ")"))
    else:
        parts.append("no significant motif: %s" % ("yes" if not sig_fail else
                                                  "no (" + ", ".join(sig_fail) + ")"))
    if low_fail:
        parts.append("significant low-complexity motifs: " + ", ".join(low_fail))
    met = not (npc_fail or ari_fail or sig_fail or low_fail)
    return "- **%s, %s: %s** (%d draws) %s" % (name, label(mode), "met" if met else "not met",
                                             len(draws), "; ".join(parts))


def label(mode):
    return "bare command" if mode == "default" else "--" + mode


def print_table(args, results):
    print("| set (draws) | planted motif (sites) | mode | nPC | nPC/scan | sSn | width "
          "| ARI/scan | motifs | significant | low-complexity (significant) | wall s | CPU s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, draws in results:
        kind = planted.SETS[name]
        ds = [d for _, d in draws]
        n = "%s (%d)" % (name, len(ds))
        motifs = [planted.motif_name(m) for m in kind.motifs]
        sites = ["%s (%s)" % (mname, each([d["sites"][m] for d in ds]))
                 for m, mname in enumerate(motifs)]
        several = ds[0]["programs"] > 1
        for m, s in enumerate(sites):
            print("| %s | %s | scan | %s | 1.00 | %s | %d | %s | | | | | |"
                  % (n, s, spread([d["scan"][m][0] for d in ds]),
                     spread([d["scan"][m][1] for d in ds]),
                     len(planted.motif_matrix(kind.motifs[m])),
                     "ARI " + spread([d["scan_ari"] for d in ds]) if several else "-"))
        for mode in args.modes.split(","):
            got = [d["modes"][mode] for d in ds]
            common = " | ".join([
                each([g["reported"] for g in got]), each([g["significant"] for g in got]),
                each([None if g.get("low") is None else "%d (%d)" % (g["low"], g["low_called"])
                      for g in got]), fmt(mean([g["wall"] for g in got]), 0),
                fmt(mean([g["cpu"] for g in got]), 0)])
            ari = spread([ratio(g["ari"], d["scan_ari"]) for g, d in zip(got, ds)]) \
                if several else "-"
            for m, s in enumerate(sites):
                print("| %s | %s | %s | %s | %s | %s | %s | %s | %s |"
                      % (n, s, label(mode), spread([g["motifs"][m][0] for g in got]),
                         spread([ratio(g["motifs"][m][0], d["scan"][m][0])
                                 for g, d in zip(got, ds)]),
                         spread([g["motifs"][m][1] for g in got]),
                         each([g["motifs"][m][2] or "-" for g in got]), ari, common))
            if not sites:
                print("| %s | none | %s | | | | | - | %s |" % (n, label(mode), common))
    print()
    for name, draws in results:
        for mode in args.modes.split(","):
            print(verdict(name, mode, draws))


def print_summary(args, results):
    """The short table (with --summary): per planted motif its share of the
    scan's nPC in each mode, per set the programs' ARI over the scan's, and on
    the motif-free sets the significant calls."""
    modes = args.modes.split(",")
    print("\n| set (draws) | planted motif (sites) | scan nPC | %s | width: planted → %s |"
          % (" | ".join("nPC/scan " + label(m) for m in modes),
             "; ".join(label(m) for m in modes)))
    print("|---|---|---|%s---|" % ("---|" * len(modes)))
    for name, draws in results:
        kind = planted.SETS[name]
        ds = [d for _, d in draws]
        n = "%s (%d)" % (name, len(ds))
        for m, mname in enumerate(planted.motif_name(x) for x in kind.motifs):
            cells = [spread([ratio(d["modes"][mode]["motifs"][m][0], d["scan"][m][0])
                             for d in ds]) for mode in modes]
            widths = [each([d["modes"][mode]["motifs"][m][2] or "-" for d in ds])
                      for mode in modes]
            print("| %s | %s (%s) | %s | %s | %d → %s |"
                  % (n, mname, each([d["sites"][m] for d in ds]),
                     fmt(mean([d["scan"][m][0] for d in ds])), " | ".join(cells),
                     len(planted.motif_matrix(kind.motifs[m])), "; ".join(widths)))
        if ds[0]["programs"] > 1:
            cells = [spread([ratio(d["modes"][mode]["ari"], d["scan_ari"]) for d in ds])
                     for mode in modes]
            print("| %s | programs: ARI/scan | ARI %s | %s | |"
                  % (n, fmt(mean([d["scan_ari"] for d in ds])), " | ".join(cells)))
        if not kind.motifs:
            cells = [each([d["modes"][mode]["significant"] for d in ds]) for mode in modes]
            print("| %s | none: motifs called significant | | %s | |" % (n, " | ".join(cells)))


def print_detail(args, results):
    """Every draw on its own line (with --detail)."""
    print("\n| set | draw | mode | nPC per motif | nPC/scan per motif | width per motif "
          "| ARI (scan) | motifs | significant | wall s | CPU s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for name, draws in results:
        for seed, d in draws:
            for mode in args.modes.split(","):
                g = d["modes"][mode]
                print("| %s | %d | %s | %s | %s | %s | %.2f (%.2f) | %d | %d | %.0f | %.0f |"
                      % (name, seed, label(mode), " ".join(fmt(x[0]) for x in g["motifs"]),
                         " ".join(fmt(ratio(x[0], s[0])) for x, s in zip(g["motifs"], d["scan"])),
                         " ".join(str(x[2] or "-") for x in g["motifs"]), g["ari"],
                         d["scan_ari"], g["reported"], g["significant"], g["wall"], g["cpu"]))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cisprog", default=os.path.join(HERE, "..", "..", "build", "cisprog"))
    ap.add_argument("--work", default="accuracy_out")
    ap.add_argument("--sets", default=DEFAULT_SETS, help="kinds of planted set, from: "
                    + ",".join(planted.SETS))
    ap.add_argument("--seeds", default="1,2,3", help="which draws of every set")
    ap.add_argument("--modes", default="default,exact,discover",
                    help="from: " + ",".join(MODES))
    ap.add_argument("--threads", type=int, default=2, help="cisprog's -n")
    ap.add_argument("--extra", default="", help="further cisprog options for every run")
    ap.add_argument("--reuse", action="store_true",
                    help="score the runs already in --work instead of running them again")
    ap.add_argument("--summary", action="store_true", help="also print the short table")
    ap.add_argument("--detail", action="store_true", help="also print every draw's figures")
    args = ap.parse_args()
    for s in args.sets.split(","):
        if s not in planted.SETS:
            sys.exit("unknown set %s (known: %s)" % (s, ",".join(planted.SETS)))
    for m in args.modes.split(","):
        if m not in MODES:
            sys.exit("unknown mode %s (known: %s)" % (m, ",".join(MODES)))
    os.makedirs(args.work, exist_ok=True)
    results = []
    for name in args.sets.split(","):
        draws = []
        for seed in [int(s) for s in args.seeds.split(",")]:
            draws.append((seed, one_draw(args, name, seed)))
            print("done: %s draw %d" % (name, seed), file=sys.stderr)
        results.append((name, draws))
    print_table(args, results)
    if args.summary:
        print_summary(args, results)
    if args.detail:
        print_detail(args, results)


if __name__ == "__main__":
    main()
