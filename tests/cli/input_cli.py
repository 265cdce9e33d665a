#!/usr/bin/env python3
"""Input forms through the executable: a gzip-compressed file, Windows line
ends, the standard input (plain and compressed) and a pipe each give output
directories, standard output and error stream byte-identical to the run on
the plain file (for the standard input, with "-" as the input's name).

usage: input_cli.py PATH_TO_CISPROG INPUT_FASTA
"""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

from output_tree import tree

EXE = os.path.abspath(sys.argv[1])
INPUT = os.path.abspath(sys.argv[2])
OPTIONS = "-t 2 -n 1 -i 30 -c 10 -r 3 -m 3 -S 5 -C 4 -v 2 -a 7".split()


def run(work, name, data, stdin=None, input_name="input.fa"):
    """Runs in work/name with the input file holding `data`, or with `stdin`
    on the standard input; relative paths only, no interpreter on PATH."""
    d = os.path.join(work, name)
    os.makedirs(os.path.join(d, "empty"))
    os.makedirs(os.path.join(d, "bin"))
    os.symlink(EXE, os.path.join(d, "bin", "cisprog"))
    if data is not None:
        with open(os.path.join(d, "input.fa"), "wb") as f:
            f.write(data)
    proc = subprocess.run(["./bin/cisprog", "-f", input_name, "-o", "out"] + OPTIONS, cwd=d,
                          input=stdin, capture_output=True, timeout=300,
                          env=dict(os.environ, PATH=os.path.join(d, "empty"), LC_ALL="C",
                                   CISPROG_PYTHON="python", CISPROG_RSCRIPT="Rscript"))
    # The worker's first line and the "Thread" line come in either order.
    stdout = b"".join(sorted(proc.stdout.splitlines(True)))
    return dict(status=proc.returncode, stdout=stdout, stderr=proc.stderr,
                files=tree(os.path.join(d, "out")))


def without_settings_hash(files):
    """The run markers hold a hash of settings.txt, which names the input."""
    return {k: b"".join(line for line in v.splitlines(True) if not line.startswith(b"settings "))
            if os.path.basename(k) == "complete.txt" else v for k, v in files.items()}


def renamed(result, name):
    """The plain run's result as it reads with the input called `name`."""
    sub = lambda b: b.replace(b"input.fa", name)  # the name occurs nowhere else
    return dict(status=result["status"], stdout=sub(result["stdout"]),
                stderr=sub(result["stderr"]),
                files=without_settings_hash({k: sub(v) for k, v in result["files"].items()}))


def normalised(text):
    """A FASTA text as the program keeps a copy of the standard input: each
    header, then its sequence in capitals, N for what is not a base, 80 a line."""
    out, seq = [], None
    for line in text.replace(b"\r\n", b"\n").split(b"\n") + [b">"]:
        if line.startswith(b">"):
            if seq is not None:
                bases = bytes(c if c in b"ACGT" else ord("N") for c in bytes(seq).upper())
                out += [bases[i:i + 80] + b"\n" for i in range(0, len(bases), 80)]
            out.append(line + b"\n")
            seq = bytearray()
        elif seq is not None:
            seq += line
    return b"".join(out[:-1])


def from_stdin(result, text):
    """The result of a run on the standard input as it reads when the copy it
    keeps for the scripts, out/input.fa, holds `text` (which is then left out)."""
    files = dict(result["files"])
    copy = files.pop("input.fa", None)
    if copy != normalised(text):
        files["input.fa (the copy of the standard input)"] = copy
    files = {k: v.replace(b"out/input.fa", b"-") if k.endswith("progress.txt") else v
             for k, v in files.items()}
    return dict(result, files=without_settings_hash(files))


def compare(label, want, got):
    problems = []
    for key in ("status", "stdout", "stderr"):
        if want[key] != got[key]:
            problems.append(f"{key}: expected {want[key]!r:.300}, got {got[key]!r:.300}")
    for path in sorted(set(want["files"]) | set(got["files"])):
        if want["files"].get(path) != got["files"].get(path):
            problems.append(f"{path} differs" if path in want["files"] and path in got["files"]
                            else f"{path} only in one of the two")
    print(("FAIL " if problems else "ok   ") + label)
    for p in problems:
        print("    " + p)
    return not problems


def main():
    with open(INPUT, "rb") as f:
        plain = f.read()
    crlf = plain.replace(b"\n", b"\r\n")
    work = tempfile.mkdtemp(prefix="cisprog_input_")
    try:
        reference = run(work, "plain", plain)
        ok = reference["status"] == 0 and bool(reference["files"])
        if not ok:
            print(f"FAIL plain run: status {reference['status']}: {reference['stderr']!r}")
        stdin_reference = renamed(reference, b"-")
        # Four gzip members, as files joined with cat are.
        quarter = len(plain) // 4
        members = b"".join(gzip.compress(plain[i:i + quarter]) for i in range(0, len(plain), quarter))
        cases = [
            ("gzip file", reference, run(work, "gzip", members)),
            ("Windows line ends", reference, run(work, "crlf", crlf)),
            ("Windows line ends, gzip", reference, run(work, "crlfgz", gzip.compress(crlf))),
            ("standard input", stdin_reference,
             from_stdin(run(work, "stdin", None, stdin=plain, input_name="-"), plain)),
            ("standard input, gzip", stdin_reference,
             from_stdin(run(work, "stdingz", None, stdin=gzip.compress(crlf), input_name="-"),
                        plain)),
        ]
        for label, want, got in cases:
            ok = compare(label, want, got) and ok
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
