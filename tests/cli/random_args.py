#!/usr/bin/env python3
"""Random option sets through the executable, best run on a sanitizer build:
every command line, however odd, must end in a clean stop or a result.

Each case is a random set of options (valid, out-of-range, overflowing,
non-finite and malformed values, unknown options, missing arguments, odd
input and output names) on a tiny input with N codes. A case fails on a
sanitizer report, an exit status other than 0, 1 or 2 (a signal included),
an exit status 1 whose error stream is empty or does not end in a line end,
or a run that does not stop within its time bound.

The cases come from a fixed seed, so a failure repeats; the first lines
printed name the seed, and a failing case is printed as a command line.

usage: random_args.py CISPROG FIXTURE [--cases N] [--seed S] [--jobs J]
"""
import argparse
import concurrent.futures
import os
import random
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

OUT_OF_MEMORY_MARKS = ("soft rss limit exhausted", "allocator is out of memory",
                      "requested allocation size")
SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                   "ThreadSanitizer", "runtime error:")
# A sanitizer report ends the process with a status of its own, outside the
# program's 0, 1 and 2. Memory use past a bound kind to a shared machine
# fails an allocation: the program's own stop ("malloc failed.") without a
# sanitizer; with one, the sanitizer's out-of-memory report, which stands for
# the same stop.
MEMORY_BOUND_MB = 1024
SANITIZER_ENV = {
    "ASAN_OPTIONS": "exitcode=86:allocator_may_return_null=1:detect_leaks=1:"
                    f"soft_rss_limit_mb={MEMORY_BOUND_MB}",
    "UBSAN_OPTIONS": "exitcode=87:halt_on_error=1:print_stacktrace=1",
    "TSAN_OPTIONS": "exitcode=88:halt_on_error=1",
}
TIME_BOUND = 60  # seconds for one case, sanitizer build on a busy machine

INTS = ["0", "1", "2", "3", "-1", "-7", "2147483647", "2147483648", "4294967297",
        "-2147483649", "99999999999999999999", "1e3", "0x10", "5x", "", "abc", " 4"]
REALS = ["0", "-0", "0.1", "1", "2.5", "1e-300", "4.9e-324", "1e300", "1e400", "-0.25",
         "inf", "-inf", "nan", "0x1p-3", "1e", "", "abc", " 0.5"]
WIDTHS = ["0", "1", "2", "5", "6", "8", "12", "30", "60", "200", "201", "-3", "1e2", "x"]

# Values per option. Counts that set how much work a run does (-i, -t, -c,
# -r, -m, -n) keep their valid values small, so that every case is quick;
# their invalid ones are drawn from the whole range.
POOLS = {
    "r": ["1", "2", "3", "8", "16", "100", "0", "-1", "4294967297", "1e3", "x"],
    "m": ["1", "2", "3", "5", "31", "0", "-2", "2000000", "2147483647", "4294967299", "1e1"],
    "i": ["0", "1", "2", "3", "-1", "1e3", "4294967297", "99999999999", "", "x"],
    "t": ["1", "2", "3", "0", "-1", "4294967297", "1e2", "x"],
    "n": ["1", "2", "3", "64", "0", "-1", "4294967298", "x"],
    "c": ["0", "1", "2", "-1", "-5", "1e3", "4294967297", "x"],
    "v": ["0", "1", "2", "3", "-1", "x", ""],
    "a": INTS,
    "s": WIDTHS,
    "w": WIDTHS,
    "W": WIDTHS,
    "S": INTS,
    "C": INTS,
    "b": ["0", "1", "2", "5", "9", "-1", "13", "4294967298", "x"],
    "p": REALS,
    "g": REALS,
    "Y": REALS,
    "N": REALS,
    "z": REALS,
}
# Long options with a value; --max-memory's small values refuse the input.
LONG_POOLS = {
    "max-memory": ["1", "200", "64K", "8M", "16G", "0", "-1", "12X", "1KB", "", "99999999999T"],
    "script-timeout": ["0", "1", "3600", "-1", "x", ""],
}
FLAGS = ["e", "R"]
NO_MEANING = ["M", "P", "x", "y"]  # take an argument, mean nothing: short usage
# Every case starts from these, so that a run on the tiny input is quick; a
# drawn option given later overrides its entry.
BASE = ["-i", "2", "-c", "1", "-t", "1", "-n", "1", "-r", "3", "-m", "3", "-v", "0"]

# The option sets of the reports that asked for this test: an infinite or
# overflowing PWM pseudocount once wrote past the motif counts on an input
# with N codes, and zero or negative pseudocounts stopped with the reason on
# the standard output only. Each must now be rejected as an option value.
FIXED = [
    ["-p", "inf", "-t", "1", "-i", "1", "-c", "0"],
    ["-p", "1e400", "-t", "1", "-i", "1", "-c", "0"],
    BASE + ["-g", "0"],
    BASE + ["-p", "0"],
    BASE + ["-N", "-0.25"],
    BASE + ["-Y", "0"],
    BASE + ["-i", "1e3", "-c", "0"],
    BASE + ["-a", "0"],
]
REJECTED = "not allowed"


def draw_case(rng):
    """One command line after the program name, with {input} and {out}
    standing for the input file and a fresh output name."""
    base = BASE if rng.random() < 0.9 else ["-i", "1", "-c", "0", "-t", "1"]
    groups = [base[k:k + 2] for k in range(0, len(base), 2)]
    for _ in range(rng.randrange(1, 8)):
        roll = rng.random()
        if roll < 0.76:
            opt = rng.choice(sorted(POOLS))
            groups.append(["-" + opt, rng.choice(POOLS[opt])])
        elif roll < 0.80:
            opt = rng.choice(sorted(LONG_POOLS))
            groups.append(["--" + opt, rng.choice(LONG_POOLS[opt])])
        elif roll < 0.90:
            groups.append(["-" + rng.choice(FLAGS)])
        elif roll < 0.93:
            groups.append(["-" + rng.choice(NO_MEANING), "1"])
        elif roll < 0.96:
            groups.append([rng.choice(["-q", "-", "--", "-h", "--no-such-option", "stray",
                                       "-nmotifs", "-resume", "-n4"])])
        else:
            groups.append(["-" + rng.choice(sorted(POOLS))])  # takes the next word as value
    roll = rng.random()
    if roll < 0.85:
        io = ["-f", "{input}", "-o", "{out}"]
    elif roll < 0.90:
        io = ["-f", rng.choice(["{missing}", "", "{dir}", "{empty}", "{headeronly}"]),
              "-o", "{out}"]
    elif roll < 0.95:
        io = ["-f", "{input}", "-o", rng.choice(["", "{dir}", "{missing}/deeper", "-x"])]
    else:
        io = rng.choice([["-f", "{input}"], ["-o", "{out}"], []])
    groups.insert(rng.randrange(len(groups) + 1), io)
    return [word for group in groups for word in group]


def fill(args, paths):
    return [a.format(**paths) if "{" in a else a for a in args]


def excerpt(err):
    """The start of a sanitizer report, else the end of the error stream."""
    starts = [err.find(m) for m in ("ERROR:", "runtime error:") if m in err]
    return err[min(starts):][:2500] if starts else err[-2500:]


def bound_memory():
    # Without a sanitizer (whose shadow memory needs a vast address space)
    # the address space is bounded directly.
    limit = MEMORY_BOUND_MB << 20
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


seconds = {}  # wall time of each case that finished
statuses = {}  # and its exit status


def run_case(exe, fixture, scratch, number, args, sanitized, rejects=False):
    """Runs one case in a directory of its own; returns None or a reason."""
    home = os.path.join(scratch, f"case{number}")
    os.makedirs(os.path.join(home, "dir"))
    os.makedirs(os.path.join(home, "empty_path"))
    open(os.path.join(home, "empty.fa"), "w").close()
    with open(os.path.join(home, "headeronly.fa"), "w") as f:
        f.write(">only a header\n")
    paths = dict(input=fixture, out=os.path.join(home, "out"),
                 missing=os.path.join(home, "missing"), dir=os.path.join(home, "dir"),
                 empty=os.path.join(home, "empty.fa"),
                 headeronly=os.path.join(home, "headeronly.fa"))
    argv = [exe] + fill(args, paths)
    # No interpreter on the search path: the post-processing scripts are not
    # what is tested here.
    env = dict(os.environ, PATH=os.path.join(home, "empty_path"), CISPROG_PYTHON="python",
               CISPROG_RSCRIPT="Rscript", **SANITIZER_ENV)
    started = time.monotonic()
    try:
        done = subprocess.run(argv, cwd=home, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=TIME_BOUND,
                              preexec_fn=None if sanitized else bound_memory)
    except subprocess.TimeoutExpired:
        return argv, f"did not stop within {TIME_BOUND} s"
    seconds[number] = time.monotonic() - started
    statuses[number] = done.returncode
    err = done.stderr.decode("utf-8", "replace")
    shutil.rmtree(home, ignore_errors=True)
    if sanitized and any(mark in err for mark in OUT_OF_MEMORY_MARKS):
        return None
    if any(mark in err for mark in SANITIZER_MARKS):
        return argv, "sanitizer report:\n" + excerpt(err)
    if done.returncode not in (0, 1, 2):
        return argv, f"exit status {done.returncode}:\n" + excerpt(err)
    if done.returncode == 1 and not err.strip():
        return argv, "exit status 1 with an empty error stream"
    if done.returncode == 1 and not err.endswith("\n"):
        return argv, "exit status 1, error stream without a final line end:\n" + err[-600:]
    if rejects and REJECTED not in err:
        return argv, f"no '{REJECTED}' message for the value:\n" + err[-600:]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("cisprog")
    parser.add_argument("fixture")
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--seed", type=int, default=int(os.environ.get("RANDOM_ARGS_SEED", 15)))
    parser.add_argument("--jobs", type=int, default=min(3, os.cpu_count() or 1))
    opts = parser.parse_args()
    exe = os.path.abspath(opts.cisprog)
    fixture = os.path.abspath(opts.fixture)
    with open(exe, "rb") as f:
        binary = f.read()
    sanitized = b"__asan_init" in binary or b"__tsan_init" in binary
    print(f"seed {opts.seed} (RANDOM_ARGS_SEED or --seed to change), {opts.cases} random cases "
          f"after {len(FIXED)} fixed ones, {'a' if sanitized else 'no'} sanitizer build")
    sys.stdout.flush()

    rng = random.Random(opts.seed)
    cases = [list(c) + ["-f", "{input}", "-o", "{out}"] for c in FIXED]
    cases += [draw_case(rng) for _ in range(opts.cases)]
    failures = []
    with tempfile.TemporaryDirectory(prefix="cisprog_random_args_") as scratch:
        with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
            futures = [pool.submit(run_case, exe, fixture, scratch, n, c, sanitized,
                                   n < len(FIXED))
                       for n, c in enumerate(cases)]
            for n, fut in enumerate(futures):
                outcome = fut.result()
                if outcome is not None:
                    argv, why = outcome
                    failures.append(n)
                    print(f"FAIL case {n}: {shlex.join(argv)}\n  {why}")
    counts = {s: list(statuses.values()).count(s) for s in sorted(set(statuses.values()))}
    print("exit statuses: " + ", ".join(f"{s}: {n} cases" for s, n in counts.items()))
    slowest = sorted(seconds, key=seconds.get, reverse=True)[:3]
    print("slowest cases: " + ", ".join(f"{n} ({seconds[n]:.1f} s)" for n in slowest))
    passed = len(cases) - len(failures)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
