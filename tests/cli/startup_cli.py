#!/usr/bin/env python3
"""Start-up through the executable: each case compares the standard output,
the error stream, the exit status and settings.txt exactly.

Most cases read a small input from the standard input; start-up then makes
the output directory with settings.txt and looks for matplotlib with a
Python (CISPROG_PYTHON) that never answers. Once settings.txt is complete
the case sends SIGTERM, and start-up removes what it made: what they check is
complete output, whatever the runs would print.

usage: startup_cli.py PATH_TO_CISPROG [CASE_NAME ...]
"""
import difflib
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

EXE = os.path.abspath(sys.argv[1])
BIN = os.path.dirname(os.path.realpath(EXE))
ONLY = set(sys.argv[2:])


def short_usage(a):
    return (f"usage: {a}  [options]  \n"
            "       -f inputFastaFile (compulsory)\n"
            "       -o outputDir (will create it, compulsory)\n"
            "       -h (to print full set of options)\n")


def full_usage(a):
    return (
        f"usage: {a}  [options]  \n"
        "       -f input fasta file (compulsory)\n"
        "       -o output directory (will create it, compulsory)\n\n"
        "Change these if you think you have more than default modules/motifs in your data:\n"
        "       -r maximum number of regulatory programs/modules (default: 15)\n"
        "       -m maximum number of motifs (default: 30)\n\n"
        "Change these if you want a quick (& dirty) or slow (& better) solution:\n"
        "       -i maximum number of iterations per run (default: 5000)\n"
        "       -c iterations without a better posterior before a run stops sampling "
        "(default: 500)\n"
        "       -t number of distinct runs (default: 10)\n"
        "       -n number of processors (cores) to use (default: 2)\n"
        "       -v 0,1,2 (verbosity: 0 to print little, 1 for progress, which is the default, "
        "and 2 for that and log likelihoods at each iteration -- can create large files)\n\n"
        "Change these if you want to change the initialization/hyperparameters of the model:\n"
        "       -a random seed (default: 1)\n"
        "       -s starting width of each motif (default: 12)\n"
        "       -z initial probability of a motif in a sequence (default: 1.000000)\n"
        "       -p pseudocount for the PWMs (default: 0.100000)\n"
        "       -g pseudocount for the modules (default: 1.000000)\n"
        "       -Y pseudocount for a modules to have a PWM (default: 0.100000)\n"
        "       -N pseudocount for a modules to NOT have a PWM (default: 0.100000)\n\n"
        "Change these only if you read the paper carefully and you know what you are doing:\n"
        "       -w minimum width of a motif (default: 6)\n"
        "       -W maximum width of a motif (default: 200)\n"
        "       -S minimum number of sites to create a motif (default: 20)\n"
        "       -C minimum number of sequences in a regulatory program/module (default: 20)\n"
        "       -e (if low information sequence signatures to be removed; default is to keep all)\n"
        "       -R (if motifs should be searched for on a same strand; default: allow reverse "
        "complements)\n"
        "       -b order of the Markov model for the background sequences (default: 2)\n"
        "\nBeyond the learning of each run:\n"
        "       --discover (find motifs with the recommended pipeline: every option below but "
        "--exact, and its own defaults -t 4 -i 1000 -c 100 -m 12 -r 8 -W 30)\n"
        "       --evidence (learn with the discovery schedule: states, motifs, copies and programs "
        "kept by their evidence over all positions)\n"
        "       --chains n (chains each run starts, halved by their evidence until one goes on; "
        "implies --evidence; default: 1, or 8 with --discover)\n"
        "       --posterior-sweeps n (sweeps whose sites are averaged before they are reported; "
        "implies --evidence; default: 0, or 200 with --discover)\n"
        "       --polish-motifs (polish each motif by expectation-maximisation over all "
        "positions once it passed its significance test, and give each sequence a site where "
        "one is more likely than not; implies --evidence; with --discover unless "
        "--no-polish-motifs is given)\n"
        "       --no-polish-motifs (leave the motifs as the posterior sweeps report them)\n"
        "       --trim-edges (keep a motif's end column only where the marginal "
        "likelihood of its bases beats the background's, once the sites are final "
        "at the windows the motif chooses without it; implies --evidence; with "
        "--discover unless --no-trim-edges is given)\n"
        "       --no-trim-edges (let the evidence alone choose the motifs' widths)\n"
        "       --scale-minima (lower -S and -C to a quarter of the sequences where that is "
        "smaller, at least 3, and they were not given)\n"
        "       --pooled-background (estimate the background Markov model from all sequences "
        "together instead of each sequence alone)\n"
        "       --expected-presence (in the evidence, weigh each motif's presence in a sequence "
        "as what its windows say, not whether a site was reported there, and fit the programs "
        "as a mixture; implies --evidence)\n"
        "       --likeliest-programs (once the programs are chosen, fit them as a mixture with "
        "the sequences without sites shared evenly at the start, and put each sequence in its "
        "likeliest program; implies --evidence; with --discover unless --no-likeliest-programs "
        "is given)\n"
        "       --no-likeliest-programs (leave the sequences in the programs the choices of "
        "programs left them in)\n"
        "       --fit-background-order (choose the background's order, 0 to 5, by its likelihood "
        "in held-out sequences, the seeded motifs' sites left out; with --discover unless -b is "
        "given)\n"
        "       --exact (score models by the exact collapsed posterior instead of the plain score)\n"
        "       --seeded-starts n (starts of the search for the seeded motif offered to every "
        "run; 0 for none; default: 0, or 1000 with --discover, where it searches for several "
        "motifs from at most n random windows)\n"
        "       --keep-low-complexity (motifs of low-complexity sequence, repeats and runs, may "
        "be called significant and, with --discover, are offered to the runs)\n"
        "       --fast-weights (weigh the windows of the site draw in integer log-odds, sixteen "
        "or eight at a time where the processor can: faster, the draw's probabilities within a "
        "relative 2e-3 of the exact ones)\n"
        "       --no-fast-weights (weigh them in double precision, the default)\n"
        "\nTo spread the runs over several processes or machines:\n"
        "       --runs FIRST-LAST (make only these runs, numbered from 0: a part, without "
        "bestSolution)\n"
        "       --merge -o outputDir PART... (join the parts of one analysis into outputDir)\n"
        "       --resume (finish an analysis in -o that was cut short, with the same options)\n"
        "       --no-scripts (launch no post-processing script after each run)\n"
        "       --postprocess DIR (only launch the post-processing scripts on run directory "
        "DIR, with -f)\n"
        "\nLimits:\n"
        "       --max-memory SIZE (refuse an input that would need more memory than SIZE, such "
        "as 800M or 16G; default: the machine's memory)\n"
        "       --script-timeout s (stop a post-processing script after s seconds; 0 for never; "
        "default: 3600)\n"
        "\nAbout the program:\n"
        "       --help (print this text on the standard output)\n"
        "       --version (print the program's version)\n")


DEFAULTS = dict(fasta="-", r=15, m=30, iter=5000, trials=10, initw=12, minw=6, maxw=200,
                zprob="1.000000", verbose=1, rev=1, minsites=20, minseqs=20, pseudo="0.100000",
                pseudoGamma="1.000000", pseudoP="0.100000", pseudoA="0.100000", backorder=2,
                improve=500, threads=2, seed=1, entropy=0, discover=0, exact=0, seeded=0,
                evidence=0, chains=1, posterior=0, polish=0, pooled=0, scale=0, fit=0, fast=0,
                keep_low=0, expected=0, trim=0, likeliest=0)

# What --discover sets where its options are not given.
DISCOVER = dict(discover=1, seeded=1000, trials=4, iter=1000, improve=100, m=12, r=8, maxw=30,
                evidence=1,
                chains=8, posterior=200, polish=1, pooled=1, scale=1, fit=1, fast=0, expected=1,
                trim=1, likeliest=1)


def settings(**changes):
    s = dict(DEFAULTS, **changes)
    lines = [
        f"Name of input file: {s['fasta']}",
        f"Maximum number of regulatory programs: {s['r']}",
        f"Maximum number of motifs: {s['m']}",
        f"Maximum number of iterations per run: {s['iter']}",
        f"Number of distinct runs: {s['trials']}",
        f"Starting width of each motif : {s['initw']}",
        f"Minimum width of a motif: {s['minw']}",
        f"Maximum width of a motif: {s['maxw']}",
        f"Initial probability of a motif in a sequence: {s['zprob']}",
    ]
    if s["verbose"] == 2:
        lines.append("Will print all log posteriors in a file called posteriors in each run "
                     "directory  (caution: may create huge files)")
    if s["verbose"] == 0:
        lines.append("Will not print much")
    if s["verbose"] > 0:
        lines.append("Will print progress in a file called progress in each run directory ")
    lines.append("Will look on both strands" if s["rev"] == 1 else "Will look only on one strand")
    lines += [
        f"Minimum number of sites to create a motif: {s['minsites']}",
        f"Minimum number of sequences to create a regulatory program: {s['minseqs']}",
        f"Pseudocount for the PWMs: {s['pseudo']}",
        f"Pseudocount for the regulatory programs: {s['pseudoGamma']}",
        f"Pseudocount for module to have a PWM: {s['pseudoP']}",
        f"Pseudocount for module to NOT have a PWM: {s['pseudoA']}",
        f"Order of the background Markov model: {s['backorder']}",
        f"Likelihood must not improve for {s['improve']} iterations (convergence criterion)",
        f"Will use {s['threads']} cores",
        f"Will use {s['seed']} as the primary seed for the random number generator",
        "Will remove motifs with low information content" if s["entropy"] == 1
        else "Will NOT remove motifs with low information content",
    ]
    if s["discover"] == 1:
        lines.append("Will discover motifs with the recommended pipeline")
    if s["exact"] == 1:
        lines.append("Will score models by the exact collapsed posterior")
    if s["seeded"] > 0 and s["discover"] == 1:
        lines.append("Will search for seeded motifs at several widths and shares of the "
                     f"sequences, from at most {s['seeded']} random windows")
    elif s["seeded"] > 0:
        lines.append(f"Will search for the seeded motif from {s['seeded']} starts")
    if s["fast"] == 1:
        lines.append("Will weigh the site draw's windows in integer log-odds (fast weights)")
    if s["evidence"] == 1:
        lines.append("Will keep states, motifs and programs by their evidence over all positions")
        if s["chains"] > 1:
            lines.append(f"Will start {s['chains']} chains per run and halve them by their "
                         "evidence")
        if s["posterior"] > 0:
            lines.append(f"Will report the sites that {s['posterior']} sweeps hold most often, "
                         "as many as they hold on average")
        if s["polish"] == 1:
            lines.append("Will polish each motif by expectation-maximisation over all positions "
                         "and place its sites where they are more likely than not")
        if s["trim"] == 1:
            lines.append("Will keep a motif's end columns only where the marginal likelihood "
                         "of their bases beats the background's, once the sites are final at "
                         "the windows the motif chooses without them")
    if s["expected"] == 1:
        lines.append("Will weigh each motif's presence in a sequence by its expectation, the "
                     "programs fitted as a mixture")
    if s["likeliest"] == 1:
        lines.append("Will put each sequence in its likeliest program of the fitted mixture, the "
                     "sequences without sites shared evenly at the start of the fit")
    if s["pooled"] == 1:
        lines.append("Will estimate the background from all sequences together")
    if s["scale"] == 1:
        lines.append("Will lower -S and -C to a quarter of the sequences where that is smaller")
    if s["fit"] == 1:
        lines.append("Will choose the background's order by its likelihood in held-out "
                     "sequences, the seeded motifs' sites left out")
    if s["keep_low"] == 1:
        lines.append("Will keep motifs of low complexity among the significant ones")
    return "".join(line + "\n" for line in lines)


PATH_LINE = f"path is {BIN}\n"
# What the gated cases read: twenty sequences, so that -S and -C keep their
# defaults without a warning.
GATE_INPUT = "".join(f">s{k}\nACGTACGTAC{'N' if k == 0 else 'G'}\n" for k in range(20)).encode()
READ = "Read -: 20 sequences, maximum sequence length 22\nFound 1 non ACGT characters in -\n"
STOP = READ + "Stopped by SIGTERM during start-up; nothing was made.\n"
GOOD_READ = ("Read good.fa: 2 sequences, maximum sequence length 20\n"
             "Found 1 non ACGT characters in good.fa\n")
NOTHING = None  # no output directory may exist

CASES = []


def case(name, args, status, stdout, stderr, settings_text, prefix_only=False, **extra):
    """settings_text: settings.txt as left at the end, or as seen while the
    standard input was held open (gated cases), or NOTHING."""
    CASES.append(dict(name=name, args=args, status=status, stdout=stdout, stderr=stderr,
                      settings=settings_text, prefix_only=prefix_only, **extra))


def usage_case(name, args, before=""):
    case(name, args, 2, PATH_LINE, before + short_usage(EXE), NOTHING)


def stopped(name, options, warnings="", **changes):
    """Options accepted or rejected, then settings.txt, then the stop by
    SIGTERM, which removes the output directory again. With --scale-minima
    (on with --discover) the input's 20 sequences lower -S and -C to 5; with
    --fit-background-order their repeated ACGT takes order 1."""
    stop = STOP.replace("length 22", "length 11") if changes.get("rev") == 0 else STOP
    out = PATH_LINE
    if changes.get("scale") == 1:
        changes = dict(changes, minsites=5, minseqs=5)
        out += "For 20 sequences: at least 5 sites a motif (-S) and 5 sequences a program (-C)\n"
    if changes.get("fit") == 1:
        changes = dict(changes, backorder=1)
        out += "Background of order 1 (-b), the likeliest in held-out sequences\n"
    case(name, options + ["-f", "-", "-o", "out"], 143, out, warnings + stop,
         settings(**changes), gated=True)


def rejected(message, *pairs):
    """Option values rejected with `message` % (value, current value)."""
    options, warnings = [], ""
    for option, value, current in pairs:
        options += [option, value]
        warnings += message % (value, current) + "\n"
    return options, warnings


# Usage texts: status 2 for the short one, 0 for -h; nothing is created.
usage_case("no-arguments", [])
usage_case("no-output", ["-f", "stop.fa"])
usage_case("no-input", ["-o", "out"])
for letter in "MPxy":
    usage_case(f"meaningless-{letter}", ["-f", "stop.fa", f"-{letter}", "3", "-o", "out"])
usage_case("unknown-option", ["-q", "-f", "stop.fa", "-o", "out"],
           f"{EXE}: invalid option -- 'q'\n")
usage_case("missing-argument", ["-f", "stop.fa", "-o"],
           f"{EXE}: option requires an argument -- 'o'\n")
case("full-usage", ["-h"], 0, PATH_LINE, full_usage(EXE), NOTHING)
# --help and --version print their own text alone, on the standard output.
case("help", ["--help", "-f", "x"], 0, full_usage(EXE), "", NOTHING)
case("version", ["-r", "3", "--version"], 0, "cisprog 0.2.0\n", "", NOTHING)
# No word is left unread: one that is neither an option nor an option's
# value stops start-up, and so does a single-dash word whose letter takes a
# number but is followed by letters (another program's option, or a long
# option with one dash).
usage_case("extra-word", ["-f", "stop.fa", "extra.fa", "-o", "out", "more"],
           f"{EXE}: 'extra.fa' is neither an option nor an option's value\n"
           f"{EXE}: 'more' is neither an option nor an option's value\n")
usage_case("word-after-dashes", ["-f", "stop.fa", "-o", "out", "--", "-t"],
           f"{EXE}: '-t' is neither an option nor an option's value\n")
usage_case("one-dash-word", ["-f", "stop.fa", "-nmotifs", "5", "-o", "out"],
           f"{EXE}: '-nmotifs' is not an option (long options take two dashes; -n takes a "
           "number)\n")
usage_case("one-dash-long-option", ["-f", "stop.fa", "-o", "out", "-resume"],
           f"{EXE}: '-resume' is not an option (long options take two dashes: --resume)\n")
usage_case("one-dash-bundled", ["-f", "stop.fa", "-o", "out", "-Rmotifs"],
           f"{EXE}: '-Rmotifs' is not an option (long options take two dashes; -m takes a "
           "number)\n")
# Options before -h apply (their warnings appear); those after it are not read.
case("full-usage-after-warning", ["-r", "0", "-h", "-m", "0", "-q"], 0, PATH_LINE,
     "Number of regulatory programs 0 not allowed, using default of 15\n" + full_usage(EXE),
     NOTHING)

# Accepted and rejected values, compared with the values current at the time.
stopped("defaults", [])
stopped("widths-outside-range", ["-W", "300", "-w", "4"],
        "Maximum width 300 not allowed, using default of 200\n"
        "Minimum width 4 not allowed, using default of 6\n")
stopped("max-width-below-start", ["-W", "10"], maxw=10, initw=8)
stopped("start-then-min-width", ["-s", "8", "-w", "10"], minw=10, initw=105)
stopped("widths-cannot-cross", ["-W", "10", "-w", "11", "-s", "11", "-W", "5"],
        "Minimum width 11 not allowed, using default of 6\n"
        "Starting width 11 not allowed, using default of 12\n"
        "Maximum width 5 not allowed, using default of 10\n", maxw=10, initw=8)
stopped("current-value-in-message", ["-r", "5", "-r", "0"],
        "Number of regulatory programs 0 not allowed, using default of 5\n", r=5)
stopped("counts-rejected", ["-m", "0", "-t", "-1", "-i", "-1", "-r", "abc"],
        "Number of motifs 0 not allowed, using default of 30\n"
        "Number of runs -1 not allowed, using default of 10\n"
        "Number of iterations -1 not allowed, using default of 5000\n"
        "Number of regulatory programs abc not allowed, using default of 15\n")
stopped("counts-accepted", ["-m", "1000", "-i", "0", "-r", "1000", "-t", "+3", "-S", "0", "-C", "0",
                            "-c", "0", "-a", "2147483647"],
        m=1000, iter=0, r=1000, trials=3, minsites=0, minseqs=0, improve=0, seed=2147483647)
# A value that is not wholly a number of the option's type is rejected like
# one out of range, and named as it was given.
stopped("not-wholly-numbers", *rejected(
    "Number of runs %s not allowed, using default of %d",
    ("-t", "2x", 10), ("-t", "", 10), ("-t", " 7", 10), ("-t", "1e3", 10),
    ("-t", "4294967297", 10), ("-t", "-2147483649", 10)))
stopped("slot-bounds", ["-m", "2000000", "-r", "1001", "-m", "12", "-m", "1001"],
        "Number of motifs 2000000 not allowed (at most 1000), using default of 30\n"
        "Number of regulatory programs 1001 not allowed (at most 1000), using default of 15\n"
        "Number of motifs 1001 not allowed (at most 1000), using default of 12\n", m=12)
stopped("integers-rejected", ["-a", "0", "-S", "-1", "-C", "-1", "-c", "-1", "-b", "2x",
                              "-i", "1e3", "-w", "7.5"],
        "Random seed 0 not allowed, using default of 1\n"
        "Minimum number of sites to create a motif -1 not allowed, using default of 20\n"
        "Minimum number of sequences to create a regulatory program -1 not allowed, "
        "using default of 20\n"
        "Convergence criterion -1 not allowed, using default of 500\n"
        "Order of the background Markov model 2x not allowed, using default of 2\n"
        "Number of iterations 1e3 not allowed, using default of 5000\n"
        "Minimum width 7.5 not allowed, using default of 6\n")
stopped("pseudocounts-rejected", *rejected(
    "Pseudocount for the PWMs %s not allowed, using default of %s",
    ("-p", "inf", "0.100000"), ("-p", "nan", "0.100000"), ("-p", "0", "0.100000"),
    ("-p", "-1", "0.100000"), ("-p", "1e400", "0.100000"), ("-p", "1e-400", "0.100000"),
    ("-p", "0.5x", "0.100000")))
stopped("other-pseudocounts", ["-g", "0", "-Y", "-inf", "-N", "-0.25", "-N", "0.25", "-N", ""],
        "Pseudocount for the regulatory programs 0 not allowed, using default of 1.000000\n"
        "Pseudocount for module to have a PWM -inf not allowed, using default of 0.100000\n"
        "Pseudocount for module to NOT have a PWM -0.25 not allowed, using default of 0.100000\n"
        "Pseudocount for module to NOT have a PWM  not allowed, using default of 0.250000\n",
        pseudoA="0.250000")
# Pseudocounts stay where the arithmetic carries them.
stopped("pseudocount-range", ["-p", "1e-30", "-g", "1e-7", "-Y", "1e300", "-N", "2e6"],
        "Pseudocount for the PWMs 1e-30 not allowed (from 1e-06 to 1e+06), using default of "
        "0.100000\n"
        "Pseudocount for the regulatory programs 1e-7 not allowed (from 1e-06 to 1e+06), using "
        "default of 1.000000\n"
        "Pseudocount for module to have a PWM 1e300 not allowed (from 1e-06 to 1e+06), using "
        "default of 0.100000\n"
        "Pseudocount for module to NOT have a PWM 2e6 not allowed (from 1e-06 to 1e+06), using "
        "default of 0.100000\n")
stopped("pseudocount-bounds", ["-p", "1e-6", "-g", "1e6"], pseudo="0.000001",
        pseudoGamma="1000000.000000")
# Runs are numbered in directory names; there is a bound.
stopped("runs-bound", ["-t", "2147483647", "-t", "1000000"],
        "Number of runs 2147483647 not allowed (at most 1000000), using default of 10\n",
        trials=1000000)
# The long options of limits are no settings.
stopped("limits", ["--max-memory", "64G", "--script-timeout", "10", "--max-memory", "12X",
                   "--script-timeout", "-1"],
        "Memory bound 12X not allowed (a size such as 800M or 16G), using default of 64G\n"
        "Time limit in seconds of a post-processing script -1 not allowed, using default of 10\n")
stopped("motif-probability", *rejected(
    "Initial probability of a motif in a sequence %s not allowed, using default of %s",
    ("-z", "2", "1.000000"), ("-z", "0", "1.000000"), ("-z", "1.0000001", "1.000000"),
    ("-z", "abc", "1.000000")))
stopped("motif-probability-accepted", ["-z", "0.25", "-z", "1"], zprob="1.000000")
stopped("threads-not-a-number", ["-n", "4", "-n", "2x"],
        "Number of processors 2x not allowed, using default of 4\n", threads=4)
stopped("verbose-not-a-number", ["-v", "0", "-v", "0x"],
        "Verbosity 0x not allowed, using default of 1\n", verbose=1)
# Attached numbers still read as values.
stopped("attached-values", ["-n3", "-t4", "-p0.5"], threads=3, trials=4, pseudo="0.500000")
stopped("threads-cut-to-runs", ["-t", "3", "-n", "8"], trials=3, threads=3)
stopped("threads-zero", ["-n", "0"],
        "Number of processors should be at least 1, setting it to 1\n", threads=1)
stopped("threads-negative", ["-n", "-2"],
        "Number of processors should be at least 1, setting it to 1\n", threads=1)
stopped("verbose-other-is-one", ["-v", "2", "-v", "7"],
        "Verbosity 7 not allowed, using default of 1\n", verbose=1)
stopped("verbose-two", ["-v", "2"], verbose=2)
stopped("verbose-zero", ["-v", "0"], verbose=0)
stopped("background-order-range", ["-b", "-1", "-b", "13", "-b", "0", "-b", "12"],
        "Order of the background Markov model -1 not allowed, using default of 2\n"
        "Order of the background Markov model 13 not allowed, using default of 2\n",
        backorder=12)
stopped("free-values", ["-R", "-e", "-a", "7", "-p", "0.5", "-g", "2", "-Y", "0.25",
                        "-N", "1e-3", "-S", "5", "-C", "3", "-c", "50", "-z", "0.5"],
        rev=0, entropy=1, seed=7, pseudo="0.500000", pseudoGamma="2.000000",
        pseudoP="0.250000", pseudoA="0.001000", minsites=5, minseqs=3, improve=50,
        zprob="0.500000")
# The exact score: one more line in settings.txt. Its priors need positive
# pseudocounts, which the option checks already ensure.
stopped("exact-score", ["--exact"], exact=1)
stopped("exact-keeps-positive-pseudocounts", ["--exact", "-Y", "0"],
        "Pseudocount for module to have a PWM 0 not allowed, using default of 0.100000\n", exact=1)
# The seeded motif's search: a whole number of starts from 0 (none) up, off
# unless asked for or turned on by --discover; a search that is on is
# recorded in settings.txt.
stopped("seeded-starts", ["--seeded-starts", "500"], seeded=500)
stopped("discover", ["--discover"], **DISCOVER)
stopped("discover-keeps-given-options", ["--seeded-starts", "0", "-t", "3", "--discover",
                                         "--chains", "2"], **dict(DISCOVER, seeded=0, trials=3,
                                                                  chains=2))
stopped("discover-part-alone", ["--posterior-sweeps", "50"], evidence=1, posterior=50)
stopped("polish-alone", ["--polish-motifs"], evidence=1, polish=1)
stopped("discover-without-polish", ["--discover", "--no-polish-motifs"], **dict(DISCOVER, polish=0))
stopped("trim-alone", ["--trim-edges"], evidence=1, trim=1)
stopped("discover-without-trim", ["--discover", "--no-trim-edges"], **dict(DISCOVER, trim=0))
stopped("likeliest-programs-alone", ["--likeliest-programs"], evidence=1, likeliest=1)
stopped("discover-without-likeliest-programs", ["--discover", "--no-likeliest-programs"],
        **dict(DISCOVER, likeliest=0))
stopped("discover-keeps-given-order", ["--discover", "-b", "3"],
        **dict(DISCOVER, fit=0, backorder=3))
stopped("keep-low-complexity", ["--keep-low-complexity"], keep_low=1)
# The fast weights: on when asked for (also with --discover, which leaves them
# off); the last of the two options wins.
stopped("fast-weights", ["--fast-weights"], fast=1)
stopped("discover-with-fast-weights", ["--fast-weights", "--discover"], **dict(DISCOVER, fast=1))
stopped("fast-weights-last-wins", ["--fast-weights", "--no-fast-weights"])
stopped("seeded-starts-rejected", *rejected(
    "Number of starts of the seeded motif's search %s not allowed, using default of %d",
    ("--seeded-starts", "-1", 0), ("--seeded-starts", "2x", 0)))
stopped("seeded-starts-bound", ["--seeded-starts", "1000001"],
        "Number of starts of the seeded motif's search 1000001 not allowed (at most 1000000), "
        "using default of 0\n")

# Files and directories: a failing system call says why.
case("input-not-readable", ["-f", "missing.fa", "-o", "out"], 1, PATH_LINE,
     "missing.fa is not readable: No such file or directory.\n", NOTHING)
# An empty -f argument is a name given, not a missing option.
case("empty-input-name", ["-f", "", "-o", "out"], 1, PATH_LINE,
     " is not readable: No such file or directory.\n", NOTHING)
case("empty-output-name", ["-f", "stop.fa", "-o", ""], 1, PATH_LINE,
     "/  directory cannot be created: File exists.\n", NOTHING)
case("output-exists", ["-f", "stop.fa", "-o", "existing"], 1, PATH_LINE,
     "existing/  directory cannot be created: File exists.\n", NOTHING)
case("output-exists-slash", ["-f", "stop.fa", "-o", "existing/"], 1, PATH_LINE,
     "existing//  directory cannot be created: File exists.\n", NOTHING)
case("output-parent-missing", ["-f", "stop.fa", "-o", "no/such"], 1, PATH_LINE,
     "no/such/  directory cannot be created: No such file or directory.\n", NOTHING)
case("output-with-slash", ["-f", "-", "-o", "out/"], 143, PATH_LINE, STOP, settings(),
     gated=True)
# Every stop after the output directory was made removes it again.
case("settings-not-writable", ["-f", "good.fa", "-o", "out", "-S", "2", "-C", "2"], 1, PATH_LINE,
     GOOD_READ + "out/settings.txt is not writable: File too large.\n", NOTHING, file_limit=True)
# A gigabyte of zeros after a header, a megabyte once compressed, is refused
# at its first megabyte, within an address space of 100 MB.
case("gigabyte-of-zeros", ["-f", "zeros.fa.gz", "-o", "out"], 1, PATH_LINE,
     "zeros.fa.gz is not DNA: 1048576 of its first 1048576 sequence characters are not "
     "nucleotide codes (at most 10% may be).\n", NOTHING, zeros=True, address_limit=100 << 20)
# Stopped while the input is read: nothing is made, the status is 128 + the
# signal's number.
case("interrupted-read", ["-f", "-", "-o", "out"], 130, PATH_LINE,
     "Stopped by SIGINT during start-up; nothing was made.\n", NOTHING, interrupt=True)
# The memory an analysis needs, estimated from the input before anything is
# made: an input beyond the bound is refused, as the reader reaches it or
# once it is read.
case("memory-bound-while-read", ["-f", "good.fa", "-o", "out", "--max-memory", "200"], 1,
     PATH_LINE,
     "good.fa is too large: beyond 10 bases its sequences alone would need more than "
     "--max-memory 200 (200 bytes).\n", NOTHING)
case("memory-bound", ["-f", "good.fa", "-o", "out", "--max-memory", "8M", "-n", "1", "-m", "5"],
     1, PATH_LINE,
     GOOD_READ + "good.fa needs about 8.1 MiB for this analysis, more than --max-memory 8M "
     "(8.0 MiB): the program 8.0 MiB, the sequences 1.3 KiB, each run 100.7 KiB, 1 at once. "
     "Fewer threads (-n) or motif slots (-m) need less.\n", NOTHING)
# Each chain of the discovery schedule holds two models.
case("memory-bound-chains", ["-f", "good.fa", "-o", "out", "--max-memory", "8M", "-n", "1", "-m",
                             "5", "--chains", "16"],
     1, PATH_LINE,
     GOOD_READ + "good.fa needs about 9.1 MiB for this analysis, more than --max-memory 8M "
     "(8.0 MiB): the program 8.0 MiB, the sequences 1.3 KiB, each run 1.1 MiB, 1 at once. "
     "Fewer threads (-n) or motif slots (-m) need less.\n", NOTHING)
case("text-before-header", ["-f", "stop.fa", "-o", "out"], 1, PATH_LINE,
     "stop.fa has sequence text before its first header line.\n", NOTHING)
case("input-ends-after-gt", ["-f", "gt.fa", "-o", "out"], 1, PATH_LINE,
     "gt.fa  has too long a header: the input ends right after the '>' of record 2.\n", NOTHING)
case("input-header-too-long", ["-f", "long.fa", "-o", "out"], 1, PATH_LINE,
     "long.fa  has too long a header: record 2 is longer than 9999 characters.\n", NOTHING)
case("input-is-directory", ["-f", "existing", "-o", "out"], 1, PATH_LINE,
     "existing is not readable: Is a directory.\n", NOTHING)
case("input-empty", ["-f", "empty.fa", "-o", "out"], 1, PATH_LINE,
     "empty.fa holds no sequence.\n", NOTHING)
case("input-protein", ["-f", "protein.fa", "-o", "out"], 1, PATH_LINE,
     "protein.fa is not DNA: 32 of its 60 sequence characters are not nucleotide codes "
     "(at most 10% may be).\n", NOTHING)
case("input-without-bases", ["-f", "allN.fa", "-o", "out"], 1, PATH_LINE,
     "allN.fa holds no A, C, G or T: there is nothing to search.\n", NOTHING)
case("slots-exceed-motif-subsets", ["-f", "good.fa", "-o", "out", "-m", "1", "-r", "3", "-S", "1",
                                    "-C", "1"], 1, PATH_LINE,
     "Read good.fa: 2 sequences, maximum sequence length 20\n"
     "Found 1 non ACGT characters in good.fa\n"
     "Number of regulatory programs has to be less than 2^numberOfMotifs\n  \nExiting...  \n",
     NOTHING)

# A good input: start-up completes. Later output is not start-up's, so only
# the beginning of each stream is compared. -S above the number of sequences
# is warned of, -C equal to it is not.
case("reads-input", ["-f", "good.fa", "-o", "out", "-t", "1", "-n", "4", "-i", "0", "-v", "0",
                     "-S", "3", "-C", "2"],
     0, PATH_LINE,
     "Read good.fa: 2 sequences, maximum sequence length 20\n"
     "Found 1 non ACGT characters in good.fa\n"
     "Warning: -S 3 is above the number of sequences (2): no motif can be kept; "
     "lower -S to at most 2\n",
     settings(fasta="good.fa", trials=1, threads=1, iter=0, verbose=0, minsites=3, minseqs=2),
     prefix_only=True)
case("warns-of-program-size", ["-f", "good.fa", "-o", "out", "-t", "1", "-i", "0", "-v", "0",
                               "-C", "3", "-S", "1"],
     0, PATH_LINE,
     "Read good.fa: 2 sequences, maximum sequence length 20\n"
     "Found 1 non ACGT characters in good.fa\n"
     "Warning: -C 3 is above the number of sequences (2): no program can be kept; "
     "lower -C to at most 2\n",
     settings(fasta="good.fa", trials=1, threads=1, iter=0, verbose=0, minsites=1, minseqs=3),
     prefix_only=True)

# The collection CISPROG_MOTIF_DB names is checked before the input is read.
case("motif-db-missing", ["-f", "good.fa", "-o", "out"], 1, PATH_LINE,
     "CISPROG_MOTIF_DB: missing.jaspar is not readable: No such file or directory.\n", NOTHING,
     env={"CISPROG_MOTIF_DB": "missing.jaspar"})
case("motif-db-endless", ["-f", "good.fa", "-o", "out"], 1, PATH_LINE,
     "CISPROG_MOTIF_DB: /dev/zero holds a NUL byte on line 1, so it is no collection in text "
     "form.\n", NOTHING, env={"CISPROG_MOTIF_DB": "/dev/zero"})
case("motif-db-malformed", ["-f", "good.fa", "-o", "out"], 1, PATH_LINE,
     "CISPROG_MOTIF_DB: good.fa has a malformed matrix, 'one' on line 1: 0 rows of numbers, "
     "not four.\n", NOTHING,
     env={"CISPROG_MOTIF_DB": "good.fa"})

# --postprocess on what is no run directory.
case("postprocess-nothing", ["--postprocess", "nothere", "-f", "good.fa"], 1, PATH_LINE,
     "nothere is not a run directory: it has no info.txt (No such file or directory).\n", NOTHING)

# The program directory is the running executable's, however it was called.
case("found-on-search-path", [], 2, PATH_LINE, short_usage("cisprog"), NOTHING, argv0="cisprog")
case("relative-invocation", [], 2, PATH_LINE, short_usage("./cisprog"), NOTHING,
     argv0="./cisprog", cwd=BIN)


def prepare(work):
    with open(os.path.join(work, "stop.fa"), "w") as f:
        f.write("ACGT\n>a\nACGT\n")
    with open(os.path.join(work, "good.fa"), "w") as f:
        f.write(">one\nACGTACGN\n>two\nacgtacgtac\n")
    with open(os.path.join(work, "gt.fa"), "w") as f:
        f.write(">a\nACGT\n>")
    with open(os.path.join(work, "empty.fa"), "w") as f:
        f.write(">only a header\n\n")
    with open(os.path.join(work, "protein.fa"), "w") as f:
        f.write(">p53 fragment\nMEEPQSDPSVEPPLSQETFSDLWKLLPENNVLSPLPSQAMDDLMLSPDDIEQWFTEDPGP\n")
    with open(os.path.join(work, "allN.fa"), "w") as f:
        f.write(">a\nNNNN\n>b\nnn\n")
    with open(os.path.join(work, "long.fa"), "w") as f:
        f.write(">a\nACGT\n>" + "h" * 10000 + "\nACGT\n")
    os.mkdir(os.path.join(work, "existing"))


_zeros = []


def gigabyte_of_zeros():
    """'>x', then 2^30 zero bytes, gzip-compressed (made once)."""
    if not _zeros:
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        block = bytes(1 << 24)
        parts = [packer.compress(b">x\n")] + [packer.compress(block) for _ in range(64)]
        _zeros.append(b"".join(parts) + packer.flush())
    return _zeros[0]


def limit_address_space(size):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (size, size))


def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


def diff(label, want, got):
    lines = difflib.unified_diff(want.splitlines(True), got.splitlines(True),
                                 f"expected {label}", f"actual {label}")
    return "".join(lines) or f"{label}: expected {want!r}, got {got!r}\n"


def settings_when_complete(path, last_line, proc, deadline):
    """settings.txt once the expected last line is written, or None if the
    program ended first."""
    while time.monotonic() < deadline and proc.poll() is None:
        try:
            with open(path, encoding="latin-1") as f:
                text = f.read()
            if text.endswith(last_line):
                return text
        except OSError:
            pass
        time.sleep(0.01)
    return None


def wait_until_blocked(proc, signum, seconds=30):
    """Waits until process proc blocks signal signum (the program takes its
    stops on a thread of its own)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and proc.poll() is None:
        with open(f"/proc/{proc.pid}/status") as f:
            blocked = next(int(line.split()[1], 16) for line in f if line.startswith("SigBlk:"))
        if blocked & (1 << (signum - 1)):
            return
        time.sleep(0.01)


def run_case(c):
    work = tempfile.mkdtemp(prefix="cisprog_cli_")
    try:
        prepare(work)
        if c.get("zeros"):
            with open(os.path.join(work, "zeros.fa.gz"), "wb") as f:
                f.write(gigabyte_of_zeros())
        # No script runs: a Python that is never found, or, for the gated
        # cases, one that never answers whether it has matplotlib.
        silent = os.path.join(work, "silent-python")
        with open(silent, "w") as f:
            f.write("#!/bin/sh\nexec sleep 60\n")
        os.chmod(silent, 0o755)
        env = dict(os.environ, LC_ALL="C", CISPROG_RSCRIPT="/nonexistent/Rscript",
                   CISPROG_PYTHON=silent if c.get("gated") else "/nonexistent/python",
                   **c.get("env", {}))
        argv0 = c.get("argv0", EXE)
        if argv0 == "cisprog":
            env["PATH"] = BIN + os.pathsep + env.get("PATH", "")
        out_dir = os.path.join(work, "out")
        problems = []
        gate = os.path.join(work, "gate.fa")
        with open(gate, "wb") as f:
            f.write(GATE_INPUT)
        stdin = open(gate, "rb") if c.get("gated") else subprocess.PIPE
        proc = subprocess.Popen([argv0] + c["args"], executable=EXE, cwd=c.get("cwd", work),
                                env=env, stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE,
                                preexec_fn=limit_file_size if c.get("file_limit") else
                                limit_address_space(c["address_limit"])
                                if c.get("address_limit") else None)
        seen = None
        if c.get("gated"):
            # Start-up waits on the silent Python while settings.txt is
            # looked at; then it is stopped.
            last_line = c["settings"].splitlines(True)[-1]
            seen = settings_when_complete(os.path.join(out_dir, "settings.txt"), last_line, proc,
                                          time.monotonic() + 60)
            if seen is None:
                problems.append("settings.txt was never complete\n")
            proc.send_signal(signal.SIGTERM)
            stdin_text = None
        elif c.get("interrupt"):
            # Stopped in the middle of a record that has not ended, once the
            # program takes the signal (blocks it in its threads).
            proc.stdin.write(b">a\nACGT")
            proc.stdin.flush()
            wait_until_blocked(proc, signal.SIGINT)
            time.sleep(0.1)
            proc.send_signal(signal.SIGINT)
            # The record stays open until the program has ended.
            try:
                proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                problems.append("the signal did not stop the program\n")
            stdin_text = None
        else:
            stdin_text = b""
        out, err = proc.communicate(stdin_text, timeout=120)
        if stdin is not subprocess.PIPE:
            stdin.close()
        out = out.decode("latin-1")
        err = err.decode("latin-1")
        if proc.returncode != c["status"]:
            problems.append(f"exit status: expected {c['status']}, got {proc.returncode}\n")
        for label, want, got in (("stdout", c["stdout"], out), ("stderr", c["stderr"], err)):
            if got[:len(want)] != want if c["prefix_only"] else got != want:
                problems.append(diff(label, want, got))
        if c["settings"] is NOTHING or c.get("gated"):
            if os.path.exists(out_dir):
                problems.append("the output directory was left behind\n")
        if c.get("gated"):
            if seen is not None and seen != c["settings"]:
                problems.append(diff("settings.txt", c["settings"], seen))
        elif c["settings"] is not NOTHING:
            path = os.path.join(out_dir, "settings.txt")
            if not os.path.isfile(path):
                problems.append("settings.txt is missing\n")
            else:
                with open(path, encoding="latin-1") as f:
                    got = f.read()
                if got != c["settings"]:
                    problems.append(diff("settings.txt", c["settings"], got))
        return problems
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    passed = failed = 0
    for c in CASES:
        if ONLY and c["name"] not in ONLY:
            continue
        problems = run_case(c)
        if problems:
            failed += 1
            print(f"FAIL {c['name']}: {' '.join(c['args'])}")
            for p in problems:
                print("    " + p.rstrip("\n").replace("\n", "\n    "))
        else:
            passed += 1
            print(f"ok   {c['name']}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
