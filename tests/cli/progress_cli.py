#!/usr/bin/env python3
"""The live progress line, under a pseudo-terminal: with the error stream on
a terminal, the line is drawn ("\\r", the text, erase to the end of the
line, "\\r"), no wider than the terminal, names the runs done, a running run's
phase and sweep, the best posterior and the time, and is cleared at the
end; the standard output, the rest of the error stream and every output
file are byte-identical to a run whose error stream is a pipe, which gets
no progress line at all.

usage: progress_cli.py PATH_TO_CISPROG INPUT_FASTA
"""
import fcntl
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from output_tree import tree
import termios

EXE = os.path.abspath(sys.argv[1])
INPUT = os.path.abspath(sys.argv[2])
OPTIONS = "-t 4 -n 2 -i 2000 -c 300 -r 3 -m 3 -v 2".split()
COLUMNS = 72
DRAW = re.compile(rb"\r([^\r\x1b]*)\x1b\[K\r?")




def run(work, on_terminal):
    os.makedirs(work)
    env = dict(os.environ, PATH="/nonexistent", LC_ALL="C", CISPROG_PYTHON="python",
               CISPROG_RSCRIPT="Rscript")
    args = [EXE, "-f", INPUT, "-o", "out"] + OPTIONS
    if not on_terminal:
        proc = subprocess.run(args, cwd=work, env=env, capture_output=True, timeout=300)
        err = proc.stderr
    else:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, COLUMNS, 0, 0))
        # No translation of line ends: the bytes as the program wrote them.
        attrs = termios.tcgetattr(slave)
        attrs[1] &= ~termios.OPOST
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        proc = subprocess.Popen(args, cwd=work, env=env, stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        err = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's other end closed
                break
            if not chunk:
                break
            err += chunk
        os.close(master)
        proc.stdout_data = proc.stdout.read()
        proc.wait(timeout=300)
        proc.stdout = proc.stdout_data
    out = b"".join(sorted(proc.stdout.splitlines(True)))  # threads interleave
    return proc.returncode, out, err, tree(os.path.join(work, "out"))


def main():
    work = tempfile.mkdtemp(prefix="cisprog_progress_")
    problems = []
    try:
        status_p, out_p, err_p, files_p = run(os.path.join(work, "pipe"), False)
        status_t, out_t, err_t, files_t = run(os.path.join(work, "tty"), True)
        if status_p != 0 or status_t != 0:
            problems.append(f"exit status {status_p} (pipe), {status_t} (terminal)")
        if b"\x1b" in err_p or b"runs done" in err_p:
            problems.append(f"a progress line on an error stream that is a pipe: {err_p!r:.200}")
        draws = DRAW.findall(err_t)
        lines = [d for d in draws if d]
        if not lines:
            problems.append(f"no progress line drawn: {err_t!r:.300}")
        if not err_t.endswith(b"\r\x1b[K"):
            problems.append(f"the line is not cleared at the end: {err_t[-120:]!r}")
        for d in lines:
            if len(d) >= COLUMNS:
                problems.append(f"a line wider than the terminal: {d!r}")
            if not re.match(rb"\d+/4 runs done, \d+:\d\d elapsed", d):
                problems.append(f"not a progress line: {d!r}")
        if not any(re.search(rb"run \d (sampling|site sweeps|programs|exploring) \d+", d)
                   for d in lines):
            problems.append("no line shows a run's phase and sweep")
        if not any(b"; best " in d for d in lines):
            problems.append("no line shows the best posterior")
        if not any(re.match(rb"[1-3]/4 runs done, \d+:\d\d elapsed, ~\d+:\d\d left", d)
                   for d in lines):
            problems.append("no line estimates the time left")
        if DRAW.sub(b"", err_t) != err_p:
            problems.append(f"the rest of the error stream differs: {DRAW.sub(b'', err_t)!r:.300}"
                            f" against {err_p!r:.300}")
        if out_t != out_p:
            problems.append("the standard output differs")
        if files_t != files_p:
            differing = sorted(k for k in set(files_t) | set(files_p)
                               if files_t.get(k) != files_p.get(k))
            problems.append(f"output files differ: {differing}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for p in problems:
        print("FAIL " + p)
    print("ok   progress line" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
