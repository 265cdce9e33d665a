#!/usr/bin/env bash
# Whole-program tests of an analysis made in several pieces: parts made with
# --runs and merged, the merge's refusals, resume after SIGKILL, SIGINT and
# SIGTERM, and the workflow run locally and through a single-node cluster.
# Every piecewise result is compared, file for file, with one process.
#
#   cluster.sh CASE CISPROG FIXTURES SOURCE_DIR
set -u

case_name=$1
cisprog=$(readlink -f "$2")
fixtures=$(readlink -f "$3")
source_dir=$(readlink -f "$4")

work=$(mktemp -d /tmp/cisprog_cluster_XXXXXX)
cleanup_cluster=
trap '[ -n "$cleanup_cluster" ] && bash "$source_dir/.ci/slurm/cluster.sh" stop "$cleanup_cluster"; rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/helpers.sh"

# No interpreter, neither recorded nor on the search path: the launches fail
# and add nothing.
mkdir -p "$work/empty"
run() { PATH=$work/empty CISPROG_PYTHON=python CISPROG_RSCRIPT=Rscript "$cisprog" "$@"; }

# A small analysis whose ten runs tie on some posteriors, so the best-run
# rule is tested as well.
cp "$fixtures/golden_both/input.fa" "$work/input.fa"
opts="-i 30 -c 10 -r 3 -m 3 -S 5 -C 4 -v 2 -a 7"

# Output directories $1 and $2 are the same analysis: every file equal,
# settings.txt apart from the thread count.
same_analysis() {
  diff -r -x settings.txt "$1" "$2" >"$work/diff.txt" || {
    head -20 "$work/diff.txt" >&2
    fail "$3: $1 and $2 differ"
  }
  cmp <(grep -v '^Will use [0-9]* cores$' "$1/settings.txt") \
    <(grep -v '^Will use [0-9]* cores$' "$2/settings.txt") || fail "$3: settings.txt differs"
  [ -d "$2/bestSolution" ] || fail "$3: no bestSolution"
}

# The reference: the whole analysis in one process.
whole() {
  (cd "$work" && run -f input.fa -o whole -t 10 -n 3 $opts --no-scripts >whole.out) ||
    fail "whole analysis: exit status $?"
}

make_part() {  # NAME RANGE [extra options]
  local name=$1 range=$2
  shift 2
  (cd "$work" && run -f input.fa -o "$name" -t 10 -n 2 $opts --no-scripts --runs "$range" "$@" \
    >"$name.out") || fail "part $range: exit status $?"
}

parts_merge() {
  whole
  make_part p1 0-3
  make_part p2 4-6 -n 1
  make_part p3 7-9
  # A part holds its settings and its runs, no best solution.
  [ "$(cd "$work/p2" && echo *)" = "run4 run5 run6 settings.txt" ] ||
    fail "part 4-6 holds: $(ls "$work/p2")"
  grep -q 'Output is in' "$work/p2.out" && fail "a part announced a bestSolution"
  # A part cut short (as by a job's time limit) is resumed as a part.
  rm "$work/p2/run5/complete.txt"
  : >"$work/p2/run5/info.txt"
  make_part p2 4-6 --resume
  grep -q '^run 5 was not finished' "$work/p2.out" || fail "resumed part: run 5 not made again"
  grep -q '^run [46], seed' "$work/p2.out" && fail "resumed part: a complete run made again"
  # The merged analysis started when its earliest part did (the page shows
  # settings.txt's time as the start), whichever part is named first.
  touch -d "2021-03-04 05:06:07" "$work/p1/settings.txt" "$work/p3/settings.txt"
  touch -d "2020-01-02 03:04:05" "$work/p2/settings.txt"
  (cd "$work" && run --merge -o merged p3 p1 p2 >merge.out) || fail "merge: exit status $?"
  [ "$(stat -c %Y "$work/merged/settings.txt")" = "$(date -d "2020-01-02 03:04:05" +%s)" ] ||
    fail "merged settings.txt dated $(stat -c %y "$work/merged/settings.txt"), not as part 4-6"
  same_analysis "$work/whole" "$work/merged" "parts 0-3, 4-6, 7-9 merged"
  local part
  for part in p1 p2 p3; do [ -e "$work/$part" ] && fail "merge: part $part left behind"; done
  # The same closing lines: the best run and where the output is.
  cmp <(tail -4 "$work/whole.out" | sed 's/whole/merged/') <(tail -4 "$work/merge.out") ||
    fail "closing lines differ: $(tail -4 "$work/merge.out")"

  # Ranges outside the analysis, or not ranges at all.
  local range
  for range in 7-10 5-4 -1-2 3 a-b 2-3x; do
    (cd "$work" && run -f input.fa -o bad -t 10 $opts --runs "$range" >/dev/null 2>bad.err)
    [ $? = 1 ] || fail "--runs $range: exit status not 1"
    grep -q -- "--runs $range" "$work/bad.err" || fail "--runs $range: message: $(cat "$work/bad.err")"
    [ -e "$work/bad" ] && fail "--runs $range: output directory made"
  done
  true
}

# Each refusal: exit 1, its message, no output directory, parts untouched.
refuse() {  # WHAT MESSAGE PART...
  local what=$1 message=$2
  shift 2
  local before
  before=$(cd "$work" && find "$@" 2>/dev/null | sort)
  (cd "$work" && run --merge -o out "$@" >/dev/null 2>merge.err)
  local status=$?
  [ $status = 1 ] || fail "$what: exit status $status, expected 1"
  grep -qF -- "$message" "$work/merge.err" || fail "$what: message: $(cat "$work/merge.err")"
  [ -e "$work/out" ] && fail "$what: output directory made"
  [ "$(cd "$work" && find "$@" 2>/dev/null | sort)" = "$before" ] || fail "$what: a part was changed"
}

merge_refusals() {
  opts="-i 3 -c 1 -r 3 -m 3 -S 5 -C 4 -v 0 -a 7"
  make_part p1 0-3
  make_part p2 4-6
  make_part p3 7-9
  make_part p4 3-4
  make_part seed 7-9 -a 8
  mkdir "$work/other"
  { cat "$work/input.fa"; printf '>extra\nACGTTGCAACGTTGCAACGTTGCA\n'; } >"$work/other/input.fa"
  (cd "$work/other" && run -f input.fa -o ../elsewhere -t 10 $opts --runs 7-9 >/dev/null) ||
    fail "part of another input: exit status $?"
  cp -r "$work/p3" "$work/p3cut"
  rm "$work/p3cut/run8/complete.txt"

  refuse "a missing run" "run 7 is in none of the parts" p1 p2
  refuse "a run twice" "run 3 is in both p1 and p4" p1 p2 p3 p4
  refuse "different settings" "seed/settings.txt differs from p1/settings.txt" p1 p2 seed
  refuse "another input" "elsewhere/run7 was made from another input than p1" p1 p2 elsewhere
  refuse "an unfinished run" "p3cut/run8 is not complete" p1 p2 p3cut
  refuse "not a part" "nothing/settings.txt is not readable" p1 p2 nothing
  # Nothing to merge is a usage error; an existing output directory is refused.
  (cd "$work" && run --merge -o out >/dev/null 2>&1)
  [ $? = 2 ] || fail "a merge of no parts: exit status not 2"
  mkdir "$work/out"
  (cd "$work" && run --merge -o out p1 p2 p3 >/dev/null 2>merge.err) && fail "merge into an existing directory"
  grep -q '^out/  directory cannot be created' "$work/merge.err" || fail "existing output: $(cat "$work/merge.err")"
  true
}

# Starts a whole analysis in $1/out in the background and sends it signal $2
# once two runs are complete; the status is left in $work/$1.status.
interrupt() {
  local name=$1 signal=$2
  mkdir "$work/$name"
  (cd "$work/$name" && exec env PATH="$work/empty" CISPROG_PYTHON=python CISPROG_RSCRIPT=Rscript "$cisprog" -f ../recovery.fa -o out $slow \
    >"../$name.out" 2>"../$name.err") &
  local pid=$! i
  for i in $(seq 1 600); do
    [ "$(ls "$work/$name"/out/run*/complete.txt 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.02
  done
  local sent
  sent=$(date +%s%N)
  kill -"$signal" $pid
  wait $pid
  echo $? >"$work/$name.status"
  echo $((($(date +%s%N) - sent) / 1000000)) >"$work/$name.ms"
}

# Runs of about a second each, on two threads: a kill after two complete
# runs finds others half-way.
slow="-t 6 -n 2 -i 3000 -c 1500 -r 3 -m 3 -S 5 -C 4 -v 1"

# Runs $1 in directory $2 on output out (as the interrupted ones).
in_dir() {
  local dir=$1
  shift
  mkdir -p "$work/$dir"
  (cd "$work/$dir" && run -f ../recovery.fa -o out "$@")
}

resume() {
  cp "$fixtures/recovery/input.fa" "$work/recovery.fa"
  in_dir ref $slow >/dev/null || fail "reference: exit status $?"
  local signal status want d complete
  for signal in KILL INT TERM; do
    interrupt "$signal" $signal
    status=$(cat "$work/$signal.status")
    want=$((128 + $(kill -l $signal)))
    [ "$status" = $want ] || fail "SIG$signal: exit status $status, expected $want"
    if [ $signal != KILL ]; then
      [ "$(cat "$work/$signal.ms")" -lt 2000 ] || fail "SIG$signal: $(cat "$work/$signal.ms") ms to stop"
      # Only complete runs are left, and the message names them and the way on.
      complete=""
      for d in $(ls -d "$work/$signal"/out/run* | sort -V); do
        [ -f "$d/complete.txt" ] || fail "SIG$signal: unfinished $d left"
        complete="$complete, ${d##*/run}"
      done
      # (Between two runs of each thread nothing is under way to remove.)
      grep -Eq "^Stopped by SIG$signal; complete: runs ${complete#, }(\\.|; the unfinished runs [0-9, ]+ were removed\\.)\$" \
        "$work/$signal.err" || fail "SIG$signal: message: $(cat "$work/$signal.err")"
      grep -qxF -- "To finish the analysis: $cisprog -f ../recovery.fa -o out $slow --resume" \
        "$work/$signal.err" || fail "SIG$signal: no way to resume in: $(cat "$work/$signal.err")"
    fi
    [ -e "$work/$signal/out/bestSolution" ] && fail "SIG$signal: bestSolution made"
    # Resumed with another thread count: ends as the whole analysis. While
    # one resume makes runs, another of the same directory is refused.
    touch "$work/mark"
    in_dir "$signal" ${slow/-n 2/-n 3} --resume >"$work/$signal.resumed" &
    local first=$! i
    for i in $(seq 1 500); do
      find "$work/$signal/out" -maxdepth 1 -name 'run*' -newer "$work/mark" | grep -q . && break
      sleep 0.02
    done
    if [ $signal = KILL ]; then
      in_dir "$signal" $slow --resume >/dev/null 2>"$work/second.err"
      [ $? = 1 ] || fail "a second resume at once: not exit 1"
      grep -qxF "out/ is in use by another cisprog process (an analysis, a resume or a merge); wait until it has ended." \
        "$work/second.err" || fail "a second resume at once: $(cat "$work/second.err")"
    fi
    wait $first || fail "resume after SIG$signal: exit status $?"
    same_analysis "$work/ref/out" "$work/$signal/out" "SIG$signal then --resume"
  done
  # A finished analysis resumed: nothing made again, the same closing lines.
  in_dir ref $slow --resume >"$work/again.out" || fail "resume of a finished analysis"
  grep -q '^Output is in out//bestSolution$' "$work/again.out" ||
    fail "resume of a finished analysis: $(cat "$work/again.out")"
  grep -q '^run ' "$work/again.out" && fail "resume of a finished analysis made a run again"
  # Other settings, or a directory that is no analysis: refused, nothing removed.
  in_dir INT $slow -a 2 --resume >/dev/null 2>"$work/other.err"
  [ $? = 1 ] || fail "resume with other settings: not exit 1"
  grep -qF "out/settings.txt records other settings" "$work/other.err" ||
    fail "resume with other settings: $(cat "$work/other.err")"
  same_analysis "$work/ref/out" "$work/INT/out" "after a refused resume"
  in_dir nothing $slow --resume >/dev/null 2>"$work/none.err"
  [ $? = 1 ] || fail "resume of nothing: not exit 1"
  true
}

# A --discover analysis of fewer sequences than -S and -C ask for lowers them
# to the input; its resume compares the settings so lowered.
discover_resume() {
  local short="--discover -t 2 -i 20 -c 10 -n 1 --no-scripts" d
  (cd "$work" && run -f input.fa -o ref $short >ref.out) || fail "reference: exit status $?"
  grep -q '^Minimum number of sites to create a motif: 4$' "$work/ref/settings.txt" ||
    fail "-S not lowered to the 16 sequences: $(cat "$work/ref/settings.txt")"
  cp -r "$work/ref" "$work/cut"
  for d in "$work"/cut/run*; do rm "$d/complete.txt"; done
  (cd "$work" && run -f input.fa -o cut $short --resume >cut.out) || fail "resume: exit status $?"
  grep -q '^run [0-9]* was not finished' "$work/cut.out" || fail "resume: no run made again"
  same_analysis "$work/ref" "$work/cut" "--discover then --resume"
}

# A post-processing child ends with its parent.
signals() {
  cp "$fixtures/golden_both/input.fa" "$work/in.fa"
  mkdir -p "$work/prog" "$work/bin"
  cp "$cisprog" "$work/prog/cisprog"
  # The first script launched, whose interpreter outlives the stop.
  : >"$work/prog/drawSiteLogos.py"
  printf '#!/bin/sh\n[ "$1" = -c ] && exit 0\necho $$ >"%s/child.pid"\nexec /bin/sleep 60\n' "$work" \
    >"$work/bin/python3"
  chmod +x "$work/bin/python3"
  PATH=$work/bin "$work/prog/cisprog" -f "$work/in.fa" -o "$work/out" -t 1 -i 3 -c 1 -r 3 -m 3 \
    -S 5 -C 4 >/dev/null 2>&1 &
  local pid=$! i
  for i in $(seq 1 500); do
    [ -s "$work/child.pid" ] && break
    sleep 0.02
  done
  [ -s "$work/child.pid" ] || fail "the stub script never started"
  kill -TERM $pid
  wait $pid
  local status=$? child
  [ $status = 143 ] || fail "SIGTERM during a script: status $status"
  child=$(cat "$work/child.pid")
  for i in $(seq 1 100); do
    kill -0 "$child" 2>/dev/null || break
    sleep 0.02
  done
  kill -0 "$child" 2>/dev/null && { kill "$child"; fail "the script outlived its parent"; }
  # The run was not finished (its scripts were under way): removed.
  [ -e "$work/out/run0" ] && fail "the interrupted run was kept"
  true
}

# The workflow with runs_per_job 3 ($@: extra snakemake options). The
# program directory holds stub scripts that only log their launches, outside
# the output directory.
workflow() {
  command -v snakemake >/dev/null 2>&1 || skip "no snakemake"
  whole
  local prog=$work/prog
  mkdir -p "$prog"
  cp "$cisprog" "$prog/cisprog"
  local script
  for script in drawSiteLogos.py summariseRun.py exportRunData.py; do
    printf 'import os, sys\nopen(os.environ["LAUNCH_LOG"], "a").write(" ".join(sys.argv) + "\\n")\n' \
      >"$prog/$script"
  done
  # Without Rscript that launch fails silently, as it may.
  printf 'cat("plotRun.r", commandArgs(TRUE), "\\n", file = Sys.getenv("LAUNCH_LOG"), append = TRUE)\n' \
    >"$prog/plotRun.r"
  (cd "$work" && LAUNCH_LOG=$work/launches.txt snakemake \
    -s "$source_dir/workflow/Snakefile" "$@" --config input=input.fa outdir=flow runs=10 \
    runs_per_job=3 threads_per_job=2 "options=$opts" cisprog="$prog/cisprog" >flow.log 2>&1) || {
    tail -40 "$work/flow.log" >&2
    fail "workflow $*: exit status"
  }
  same_analysis "$work/whole" "$work/flow" "workflow $*"
  [ -e "$work/flow.parts/runs0-2" ] && fail "workflow $*: parts left behind"
  grep -qxF "$prog/summariseRun.py -- input.fa flow/bestSolution/info.txt flow/bestSolution/pssm.txt flow/bestSolution" \
    "$work/launches.txt" || fail "workflow $*: scripts on bestSolution: $(cat "$work/launches.txt")"
  [ "$(grep -c 'flow/bestSolution' "$work/launches.txt")" -ge 3 ] ||
    fail "workflow $*: not every script ran: $(cat "$work/launches.txt")"
}

# The same workflow again: with the same settings there is nothing to do;
# with other options it stops before any part is made, saying what to do.
workflow_again() {
  workflow --cores 3
  local prog=$work/prog
  again() {
    (cd "$work" && LAUNCH_LOG=$work/launches.txt snakemake -s "$source_dir/workflow/Snakefile" \
      --cores 3 --config input=input.fa outdir=flow runs=10 runs_per_job=3 threads_per_job=2 \
      "options=$1" cisprog="$prog/cisprog" >"$work/again.log" 2>&1)
  }
  again "$opts" || fail "the same workflow again: $(tail -20 "$work/again.log")"
  grep -q "Nothing to be done" "$work/again.log" || fail "the same workflow again did something"
  again "$opts -c 4" && fail "the workflow with other options succeeded"
  grep -qF "outdir flow already holds an analysis made with options='$opts' (now '$opts -c 4')" "$work/again.log" ||
    fail "no clear message: $(tail -20 "$work/again.log")"
  grep -q "remove flow flow.merged flow.postprocessed flow.analysis.json" "$work/again.log" ||
    fail "the message does not say what to remove: $(tail -20 "$work/again.log")"
  [ -n "$(find "$work/flow.parts" -mindepth 1 -type d)" ] && fail "parts were made again"
  true
}

workflow_slurm() {
  command -v slurmctld >/dev/null 2>&1 && command -v munged >/dev/null 2>&1 ||
    skip "no slurmctld or munged"
  [ "$(id -u)" = 0 ] || skip "the cluster daemons need root"
  cleanup_cluster=$work/cluster
  bash "$source_dir/.ci/slurm/cluster.sh" start "$cleanup_cluster" || fail "the cluster did not start"
  export SLURM_CONF=$cleanup_cluster/slurm.conf
  workflow --profile "$source_dir/workflow/profiles/slurm"
  # Every part went through the cluster.
  [ "$(ls "$work"/.snakemake/slurm-*.out 2>/dev/null | wc -l)" -ge 4 ] ||
    fail "fewer than four cluster jobs: $(ls "$work/.snakemake")"
}

case $case_name in
  parts_merge | merge_refusals | resume | discover_resume | signals | workflow_slurm) $case_name ;;
  workflow_local) workflow_again ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
