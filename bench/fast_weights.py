#!/usr/bin/env python3
"""Whole-process cost of the fast window weights: `cisprog --discover
--fast-weights` against `cisprog --discover --no-fast-weights`, run in
turn on planted sets, pair by pair.

    python3 bench/fast_weights.py [--sets four3,ebox60] [--pairs 3]
        [--options "-t 1 -n 1"] [--cisprog build/cisprog] [--work DIR]

Each set is made by bench/accuracy/planted.py. For every set it prints the
median CPU seconds (user + system, from the operating system's accounting of
each finished process) and peak memory of both commands, and the median and
range of the pair ratios (double over fast: above 1, the fast weights save
time), with the load average before and after. The seconds drift with the
machine's load; the paired ratios hold.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(command):
    """CPU seconds and peak memory (MiB) of one finished process."""
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"{' '.join(command)}: exit status {status}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sets", default="four3,ebox60")
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--options", default="-t 1 -n 1")
    parser.add_argument("--cisprog", default=os.path.join(HERE, "..", "build", "cisprog"))
    parser.add_argument("--work")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="fast_weights_")
    os.makedirs(work, exist_ok=True)
    options = args.options.split() + ["--no-scripts"]
    print(f"load average before: {os.getloadavg()[0]:.1f}")
    print("| set | fast: CPU s | double: CPU s | double / fast (min-max) | peak MiB fast, double |")
    print("|---|---|---|---|---|")
    for name in args.sets.split(","):
        prefix = os.path.join(work, name)
        if not os.path.exists(prefix + ".fa"):
            subprocess.run([sys.executable, os.path.join(HERE, "accuracy", "planted.py"), name,
                            prefix], check=True)
        runs = {"fast": [], "double": []}
        for pair in range(args.pairs):
            for mode, extra in (("fast", ["--fast-weights"]), ("double", ["--no-fast-weights"])):
                out = os.path.join(work, f"{name}_{mode}_{pair}")
                shutil.rmtree(out, ignore_errors=True)
                runs[mode].append(timed([args.cisprog, "-f", prefix + ".fa", "-o", out,
                                         "--discover"] + extra + options))
                shutil.rmtree(out, ignore_errors=True)
        ratios = [d[0] / f[0] for f, d in zip(runs["fast"], runs["double"])]
        cpu = {mode: statistics.median(r[0] for r in runs[mode]) for mode in runs}
        peak = {mode: max(r[1] for r in runs[mode]) for mode in runs}
        print(f"| {name} | {cpu['fast']:.1f} | {cpu['double']:.1f} | "
              f"{statistics.median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f}) | "
              f"{peak['fast']:.0f}, {peak['double']:.0f} |")
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
