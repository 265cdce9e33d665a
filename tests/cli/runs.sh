#!/usr/bin/env bash
# Whole-program tests of the runs: goldens, reproducibility over thread
# counts, the script launches, fatal stops inside a worker, write errors and
# recovery of a planted data set.
#
#   runs.sh CASE CISPROG FIXTURES [PYTHON]
#   runs.sh regenerate CISPROG FIXTURES     rewrites the stored goldens
set -u

case_name=$1
cisprog=$(readlink -f "$2")
fixtures=$(readlink -f "$3")
python=${4:-python3}
[ -n "$python" ] || python=python3
here=$(dirname "$(readlink -f "$0")")

work=$(mktemp -d /tmp/cisprog_runs_XXXXXX)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/helpers.sh"

# The program of the build with no interpreter to launch the scripts with:
# neither the ones the build recorded nor any on the search path.
bare() { PATH=$work/empty CISPROG_PYTHON=python CISPROG_RSCRIPT=Rscript "$cisprog" "$@"; }

# The scripts the program launches after every run.
scripts="drawSiteLogos.py summariseRun.py plotRun.r exportRunData.py"

# A program directory of our own: a copy of the executable and the build's
# scripts, without the interpreters the build recorded; a case may put stub
# scripts in their place. (A link would lead the program to the scripts
# beside the real executable.)
make_progdir() {
  mkdir -p "$1"
  cp "$cisprog" "$1/cisprog"
  local script
  for script in $scripts; do cp "$(dirname "$cisprog")/$script" "$1/"; done
}

# Options of each golden fixture; both use -v 2 so every trace is compared.
golden_options() {
  case $1 in
    golden_both) echo "-t 2 -n 1 -i 30 -c 10 -r 3 -m 3 -S 5 -C 4 -v 2 -a 7" ;;
    golden_forward) echo "-R -t 2 -n 1 -i 30 -c 10 -r 3 -m 3 -S 5 -C 4 -v 2 -a 3 -s 8" ;;
    golden_exact) echo "--exact -t 2 -n 1 -i 30 -c 10 -r 3 -m 3 -S 5 -C 4 -v 2 -a 7" ;;
    golden_discover)
      echo "--discover -t 2 -n 1 -i 30 -c 10 -r 3 -m 4 -v 2 -a 7 --chains 3 --posterior-sweeps 10" ;;
  esac
}

# Runs a golden fixture in $work/$1 with relative paths, so that every file
# is the same wherever the test runs; the program directory, which is always
# a full path, is written PROGDIR in the standard output and the launch
# lines. The search path holds no interpreter: no script is launched (the
# progress files say why).
# The known motifs are a small fixture collection alone, whatever this
# machine has.
run_golden() {
  local name=$1 dir=$work/$1
  mkdir -p "$dir/empty"
  make_progdir "$dir/bin"
  cp "$fixtures/$name/input.fa" "$dir/input.fa"
  cp "$fixtures/known_motifs.jaspar" "$dir/known.jaspar"
  # shellcheck disable=SC2046
  (cd "$dir" && PATH=$dir/empty CISPROG_MOTIF_DB=known.jaspar CISPROG_JASPAR_DIR=empty \
    ./bin/cisprog -f input.fa -o out $(golden_options "$name") >stdout.txt 2>stderr.txt)
  echo $? >"$dir/status.txt"
  sed -i "s|$(readlink -f "$dir/bin")|PROGDIR|g" "$dir/stdout.txt" "$dir"/out/*/progress.txt
}

check_golden() {
  local name=$1
  run_golden "$name"
  local dir=$work/$name expected=$fixtures/$name/expected
  [ "$(cat "$dir/status.txt")" = 0 ] || fail "$name: exit status $(cat "$dir/status.txt")"
  # The worker's first line and main's "Thread" line may come in either order.
  cmp <(sort "$dir/stdout.txt") <(sort "$expected/stdout.txt") ||
    fail "$name: standard output differs"
  cmp "$dir/stderr.txt" "$expected/stderr.txt" || fail "$name: error output differs"
  diff -r "$dir/out" "$expected/out" >"$work/diff.txt" || {
    head -40 "$work/diff.txt" >&2
    fail "$name: output directory differs from the stored copy"
  }
}

regenerate() {
  for name in golden_both golden_forward golden_exact golden_discover; do
    run_golden "$name"
    local dir=$work/$name expected=$fixtures/$name/expected
    [ "$(cat "$dir/status.txt")" = 0 ] || fail "$name: exit status $(cat "$dir/status.txt")"
    rm -rf "$expected"
    mkdir -p "$expected"
    cp "$dir/stdout.txt" "$dir/stderr.txt" "$expected/"
    cp -r "$dir/out" "$expected/out"
    echo "rewrote $expected"
  done
}

# The directory of run $2 under output directory $1, bestSolution included.
run_dir() {
  grep -l "^Full posterior for run $2 is " "$1"/*/pssm.txt | head -1 | xargs dirname
}

# The best run is the one with the highest full posterior (of equal ones,
# whichever was recorded first): bestSolution under output directory $1
# holds it, and the last globalbest line of standard output $2 names it.
check_best() {
  local top last
  top=$(sed -n 's/^Full posterior for run [0-9]* is //p' "$1"/*/pssm.txt | sort -g -r | head -1)
  [ -n "$top" ] || fail "$1: no Full posterior lines"
  last=$(tail -4 "$2" | head -1)
  [ "${last% at run *}" = "globalbest is $top" ] || fail "$1: last globalbest line: $last, highest $top"
  grep -q "^Full posterior for run ${last##* } is $top\$" "$1"/*/pssm.txt ||
    fail "$1: the globalbest line names a run without the highest posterior: $last"
  grep -q "^Full posterior for run [0-9]* is $top\$" "$1/bestSolution/pssm.txt" ||
    fail "$1: bestSolution is not a run with the highest posterior $top"
}

# Equal posteriors: with -a 2^30, run i and run i + 4 start from the same
# seed word and end alike. Whatever the thread count and the order in which
# runs finish, the lower run number becomes bestSolution and is the one the
# last globalbest line names.
tied_best() {
  local input=$fixtures/golden_both/input.fa
  local opts="-t 8 -i 5 -c 2 -r 3 -m 3 -S 5 -C 4 -v 0 -a 1073741824"
  mkdir -p "$work/empty"
  local n best
  for n in 1 8; do
    bare -f "$input" -o "$work/n$n" $opts -n $n >"$work/stdout$n.txt" \
      2>/dev/null || fail "-n $n: exit status $?"
    best=$(sed -n 's/^Full posterior for run \([0-9]*\) is .*/\1/p' "$work/n$n/bestSolution/pssm.txt")
    [ -n "$best" ] && [ "$best" -lt 4 ] || fail "-n $n: bestSolution is run $best, not its lower twin"
    [ -d "$work/n$n/run$((best + 4))" ] || fail "-n $n: twin run $((best + 4)) missing"
    cmp -s "$work/n$n/bestSolution/info.txt" "$work/n$n/run$((best + 4))/info.txt" ||
      fail "-n $n: runs $best and $((best + 4)) differ"
    [ "$(grep '^globalbest' "$work/stdout$n.txt" | tail -1 | sed 's/.* at run //')" = "$best" ] ||
      fail "-n $n: the last globalbest line does not name run $best"
    echo "$best" >"$work/best$n"
  done
  cmp -s "$work/best1" "$work/best8" || fail "the best run depends on the thread count"
}

# The same runs on one thread and on three give identical run directories.
reproducible() {
  local input=$fixtures/golden_both/input.fa
  local opts="-t 3 -i 20 -c 5 -r 3 -m 3 -S 5 -C 4 -v 2 -a 5"
  mkdir -p "$work/empty"
  # The same relative output name in both, as the launch lines show it.
  for n in 1 3; do
    mkdir "$work/n$n"
    (cd "$work/n$n" && bare -f "$input" -o out $opts -n $n \
      >"$work/stdout$n.txt") || fail "-n $n: exit status $?"
  done
  grep -q '^Will use 3 cores$' "$work/n3/out/settings.txt" || fail "-n 3 did not use 3 threads"
  [ -d "$work/n1/out/bestSolution" ] || fail "no bestSolution"
  # Runs are matched by the number in their pssm.txt: with equal posteriors
  # the best title goes to whichever run was recorded first.
  local k
  for k in 0 1 2; do
    diff -r "$(run_dir "$work/n1/out" $k)" "$(run_dir "$work/n3/out" $k)" >/dev/null ||
      fail "run $k differs between -n 1 and -n 3"
  done
  [ "$(ls "$work/n1/out" | wc -l)" = 4 ] || fail "expected settings.txt and three run directories"
  # The exact score's tables belong to each run, so its runs too are the same
  # on any number of threads.
  for n in 1 3; do
    mkdir "$work/x$n"
    (cd "$work/x$n" && bare -f "$fixtures/golden_exact/input.fa" -o out \
      --exact $opts -n $n >/dev/null) || fail "--exact -n $n: exit status $?"
  done
  for k in 0 1 2; do
    diff -r "$(run_dir "$work/x1/out" $k)" "$(run_dir "$work/x3/out" $k)" >/dev/null ||
      fail "--exact run $k differs between -n 1 and -n 3"
  done
  for p in 0 1 2; do
    grep -q "^Thread $p: $p to $((p + 1))\$" "$work/stdout3.txt" || fail "no Thread $p line"
    grep -q "^In main: thread $p has completed\$" "$work/stdout3.txt" || fail "no join line $p"
  done
  grep -q '^globalbest is .* at run [0-2]$' "$work/stdout3.txt" || fail "no globalbest line"
  grep -q "^Output is in out//bestSolution\$" "$work/stdout3.txt" || fail "no final message"
  # Each run's seed word is the primary seed times the run number.
  bare -f "$input" -o "$work/a3" -t 3 -n 2 -i 2 -c 1 -r 3 -m 3 -S 5 \
    -C 4 -v 0 -a 3 >"$work/a3.txt" || fail "-a 3: exit status $?"
  grep -q '^run 2, seed 6$' "$work/a3.txt" || fail "-a 3 did not print run 2, seed 6"
  grep -q '^run 0, seed 0$' "$work/a3.txt" || fail "-a 3 did not print run 0, seed 0"
  [ -e "$work/a3/bestSolution/progress.txt" ] && fail "-v 0 wrote a progress file"
  [ -s "$work/a3/bestSolution/info.txt" ] || fail "-v 0 wrote no info.txt"
  # -v 1 keeps the progress file only; -v 2 the posterior trace as well.
  local v
  for v in 1 2; do
    bare -f "$input" -o "$work/v$v" -t 1 -i 2 -c 1 -r 3 -m 3 -S 5 -C 4 \
      -v $v >/dev/null || fail "-v $v: exit status $?"
    [ -s "$work/v$v/bestSolution/progress.txt" ] || fail "-v $v wrote no progress file"
    if [ $v = 2 ]; then
      [ -s "$work/v$v/bestSolution/posteriors.txt" ] || fail "-v 2 wrote no posterior trace"
    else
      [ -e "$work/v$v/bestSolution/posteriors.txt" ] && fail "-v 1 wrote a posterior trace"
    fi
  done

  # Run 3 (of -t 4) beats run 0 after lower runs 1 and 2 of the same task.
  bare -f "$input" -o "$work/t4" -t 4 ${opts#-t 3} -n 1 >"$work/stdout_t4.txt" ||
    fail "-t 4: exit status $?"
  check_best "$work/n1/out" "$work/stdout1.txt"
  check_best "$work/n3/out" "$work/stdout3.txt"
  check_best "$work/t4" "$work/stdout_t4.txt"
}

# Stub interpreters that record their name and then run the script with sh
# (asked with -c whether it has matplotlib, a stub says yes, or no when
# $NO_MATPLOTLIB is set); stub scripts that record their name and arguments,
# one per line.
make_stubs() {
  local prog=$1 bin=$2
  shift 2
  mkdir -p "$bin"
  for interp in "$@"; do
    printf '#!/bin/sh\n[ "$1" = -c ] && exit ${NO_MATPLOTLIB:-0}\necho "interpreter %s" >>"$LAUNCH_LOG"\nexec /bin/sh "$@"\n' "$interp" \
      >"$bin/$interp"
    chmod +x "$bin/$interp"
  done
  for script in $scripts; do
    printf '%s\n' '{ echo "script ${0##*/}"; for a in "$@"; do echo "arg $a"; done; } >>"$LAUNCH_LOG"' \
      'exit 3' >"$prog/$script"
  done
}

# The launches of an analysis of $5 runs: the four scripts after each run,
# then again the two that read the motif table, on bestSolution.
expected_launches() {
  local py=$1 prog=$2 out=$3 input=$4 r=${6:-Rscript} run D
  summary() {
    printf 'interpreter %s\nscript summariseRun.py\narg --\narg %s\narg %s\narg %s\narg %s\n' \
      "$py" "$input" "$1/info.txt" "$1/pssm.txt" "$1"
  }
  exports() {
    printf 'interpreter %s\nscript exportRunData.py\narg --\narg %s\narg %s\narg %s\n' \
      "$py" "$1" "$input" "$prog"
  }
  for run in $(seq 0 $(($5 - 1))); do
    D=$out/run$run
    printf 'interpreter %s\nscript drawSiteLogos.py\narg --\narg %s\narg %s\n' "$py" "$D" "$D"
    summary "$D"
    printf 'interpreter %s\nscript plotRun.r\narg --\narg %s\n' "$r" "$D"
    exports "$D"
  done
  # Once the analysis is done, on its best run (its table now complete) the
  # scripts that read the table again, the page for the whole analysis's
  # wall time.
  summary "$out/bestSolution"
  exports "$out/bestSolution"
}

launches() {
  local input=$fixtures/golden_both/input.fa prog=$work/prog
  make_progdir "$prog"
  make_stubs "$prog" "$work/bin3" python3 python Rscript
  make_stubs "$prog" "$work/bin2" python Rscript
  local opts="-i 3 -c 1 -r 3 -m 3 -S 5 -C 4 -n 1"

  # python3 preferred; every script once per run, in order, exact arguments.
  LAUNCH_LOG=$work/log3 PATH=$work/bin3 "$prog/cisprog" -f "$input" -o "$work/out3" -t 2 $opts \
    >/dev/null || fail "exit status $? with stub scripts"
  expected_launches python3 "$prog" "$work/out3/" "$input" 2 >"$work/want3"
  diff "$work/want3" "$work/log3" || fail "launches with python3 differ"
  # The progress file names the interpreter used, the script and the arguments.
  local D=$work/out3//run1
  grep -qxF "python3 $prog/summariseRun.py -- $input $D/info.txt $D/pssm.txt $D" \
    "$work"/out3/*/progress.txt || fail "no launch line for summariseRun.py in the progress file"

  # The interpreters named in CISPROG_PYTHON (a path) and CISPROG_RSCRIPT (a
  # name on the search path) are the ones launched and named.
  make_stubs "$prog" "$work/binc" mypython myrscript
  LAUNCH_LOG=$work/logc PATH=$work/binc:$work/bin3 CISPROG_PYTHON=$work/binc/mypython \
    CISPROG_RSCRIPT=myrscript "$prog/cisprog" -f "$input" -o "$work/outc" -t 1 $opts >/dev/null ||
    fail "exit status $? with chosen interpreters"
  expected_launches mypython "$prog" "$work/outc/" "$input" 1 myrscript >"$work/wantc"
  diff "$work/wantc" "$work/logc" || fail "launches with chosen interpreters differ"
  grep -q "^$work/binc/mypython $prog/drawSiteLogos.py " "$work/outc/bestSolution/progress.txt" ||
    fail "launch line does not name the chosen interpreter"

  # Without python3 on the search path, python is used. Called through a
  # link elsewhere, the program still runs the scripts beside itself.
  mkdir "$work/link"
  ln -s "$prog/cisprog" "$work/link/cisprog"
  LAUNCH_LOG=$work/log2 PATH=$work/bin2 "$work/link/cisprog" -f "$input" -o "$work/out2" -t 1 $opts \
    >/dev/null || fail "exit status $? with python only"
  expected_launches python "$prog" "$work/out2/" "$input" 1 >"$work/want2"
  diff "$work/want2" "$work/log2" || fail "launches with python differ"
  grep -q "^python $prog/drawSiteLogos.py " "$work/out2/bestSolution/progress.txt" ||
    fail "launch line does not name python"

  # Without PATH the launcher searches the system's default path, and so
  # does the choice of interpreter.
  local want=python d
  for d in $(getconf PATH | tr : ' '); do
    [ -f "$d/python3" ] && [ -x "$d/python3" ] && want=python3
  done
  env -u PATH "$prog/cisprog" -f "$input" -o "$work/outnp" -t 1 $opts >/dev/null 2>&1 ||
    fail "exit status $? without PATH"
  grep -q "^$want $prog/drawSiteLogos.py " "$work/outnp/bestSolution/progress.txt" ||
    fail "without PATH the launch line does not name $want"

  # The interpreters the build recorded beside the scripts come before the
  # search path, and the chosen Python is the one the scripts are told of;
  # CISPROG_PYTHON still comes first.
  printf 'python=%s\nrscript=%s\n' "$work/binc/mypython" "$work/binc/myrscript" \
    >"$prog/interpreters.txt"
  sed -i '1i echo "python $CISPROG_PYTHON" >>"$LAUNCH_LOG"' "$prog/summariseRun.py"
  LAUNCH_LOG=$work/logr PATH=$work/bin3 "$prog/cisprog" -f "$input" -o "$work/outr" -t 1 $opts \
    >/dev/null || fail "exit status $? with recorded interpreters"
  grep -q "^$work/binc/mypython $prog/drawSiteLogos.py " "$work/outr/bestSolution/progress.txt" &&
    grep -q "^$work/binc/myrscript $prog/plotRun.r " "$work/outr/bestSolution/progress.txt" ||
    fail "the recorded interpreters are not the ones launched"
  grep -qxF "python $work/binc/mypython" "$work/logr" || fail "the scripts are not told the Python"
  LAUNCH_LOG=$work/logo PATH=$work/bin3 CISPROG_PYTHON=python "$prog/cisprog" -f "$input" \
    -o "$work/outo" -t 1 $opts >/dev/null || fail "exit status $? with CISPROG_PYTHON"
  grep -q "^python $prog/drawSiteLogos.py " "$work/outo/bestSolution/progress.txt" ||
    fail "CISPROG_PYTHON does not come before the recorded Python"
}

# What each script's line in the progress files of output directory $1
# says, for the scripts of program directory $2: "launched" (the launch
# line), or why it was not launched; sorted, each line once.
script_lines() {
  local script d
  for d in "$1"/*/; do
    for script in $scripts; do
      if grep -q "^[^ ]* $2/$script -- " "$d/progress.txt"; then
        echo "$script launched"
      else
        grep "^$script not launched: " "$d/progress.txt" || echo "$script: no line"
      fi
    done
  done | sort -u
}

# An interpreter start-up finds missing (not found, cannot be run, no
# matplotlib): said once, and the scripts that would only fail for it are
# not launched; each run's progress file says why where the launch line
# would be, the analysis ends with status 0. --postprocess with no script to
# launch stops with status 1.
missing_interpreters() {
  local input=$fixtures/golden_both/input.fa prog=$work/prog case
  local opts="-i 3 -c 1 -r 3 -m 3 -S 5 -C 4 -n 1 -t 2"
  make_progdir "$prog"
  make_stubs "$prog" "$work/bin" python3 Rscript
  mkdir -p "$work/empty"
  local py="/nonexistent (CISPROG_PYTHON) is not found" r="/nonexistent (CISPROG_RSCRIPT) is not found"
  local broken="python3 cannot be run" plots=" (the plots read the run files with it)"
  # Each case: its name, the environment, then the four lines expected.
  local cases=(
    "none|PATH=$work/empty|python is not found|python is not found|Rscript is not found|python is not found"
    "named|CISPROG_PYTHON=/nonexistent CISPROG_RSCRIPT=/nonexistent|$py|$py|$r|$py"
    "no_r|CISPROG_RSCRIPT=/nonexistent|launched|launched|$r|launched"
    "no_python|CISPROG_PYTHON=/nonexistent|$py|$py|$py$plots|$py"
    "broken|NO_MATPLOTLIB=2|$broken|$broken|$broken$plots|$broken"
    "no_matplotlib|NO_MATPLOTLIB=1|python3 lacks matplotlib|launched|launched|launched"
  )
  for case in "${cases[@]}"; do
    local name env want=() script i=0
    IFS='|' read -r name env want[0] want[1] want[2] want[3] <<<"$case"
    # shellcheck disable=SC2086
    env PATH="$work/bin" LAUNCH_LOG="$work/log_$name" $env "$prog/cisprog" -f "$input" \
      -o "$work/$name" $opts >/dev/null 2>"$work/err_$name" || fail "$name: exit status $?"
    for script in $scripts; do
      if [ "${want[i]}" = launched ]; then
        echo "$script launched"
      else
        echo "$script not launched: ${want[i]}"
      fi
      i=$((i + 1))
    done | sort >"$work/want_$name"
    script_lines "$work/$name" "$prog" >"$work/got_$name"
    diff "$work/want_$name" "$work/got_$name" >&2 || fail "$name: the progress files differ"
    # What is launched is what the progress files name; the scripts left
    # out are not started at all.
    for script in $scripts; do
      grep -q "^$script launched" "$work/want_$name" && continue
      grep -qx "script $script" "$work/log_$name" 2>/dev/null && fail "$name: $script was launched"
    done
    # Said once, at start-up, not for every run.
    grep -v '^Read ' "$work/err_$name" | sort | uniq -d | grep . &&
      fail "$name: said more than once: $(cat "$work/err_$name")"
  done
  [ "$(grep -c '^Warning: no Python to launch the scripts with: python is not found; no logo, summary page, plot or export' "$work/err_none")" = 1 ] &&
    [ "$(grep -c '^Warning: Rscript is not found: no plot will be drawn' "$work/err_none")" = 1 ] ||
    fail "the missing interpreters are not said: $(cat "$work/err_none")"
  grep -q '^Warning: python3 lacks matplotlib: no logo will be drawn' "$work/err_no_matplotlib" ||
    fail "a missing matplotlib is not said: $(cat "$work/err_no_matplotlib")"
  # The summary page, launched without matplotlib, is told it was said.
  sed -i '1i echo "missing $CISPROG_SAID_MISSING" >>"$LAUNCH_LOG"' "$prog/summariseRun.py"
  NO_MATPLOTLIB=1 LAUNCH_LOG=$work/logm PATH=$work/bin "$prog/cisprog" -f "$input" \
    -o "$work/outm" $opts >/dev/null 2>&1 || fail "exit status $? without matplotlib"
  [ "$(grep -c '^missing matplotlib$' "$work/logm")" = "$(grep -c '^script summariseRun.py$' "$work/logm")" ] &&
    grep -q '^missing matplotlib$' "$work/logm" || fail "the summary script is not told"

  # --postprocess launches what can be, and stops when nothing can.
  local D=$work/none/bestSolution
  CISPROG_RSCRIPT=/nonexistent LAUNCH_LOG=$work/log_pp PATH=$work/bin "$prog/cisprog" \
    --postprocess "$D" -f "$input" >/dev/null 2>&1 || fail "--postprocess without R: exit status $?"
  [ "$(grep -c '^script ' "$work/log_pp")" = 3 ] && ! grep -qx 'script plotRun.r' "$work/log_pp" ||
    fail "--postprocess without R does not launch the three others: $(cat "$work/log_pp")"
  CISPROG_PYTHON=/nonexistent CISPROG_RSCRIPT=/nonexistent LAUNCH_LOG=$work/log_pp0 \
    PATH=$work/bin "$prog/cisprog" --postprocess "$D" -f "$input" >/dev/null 2>"$work/err_pp0"
  local status=$?
  [ $status = 1 ] || fail "--postprocess without interpreters: exit status $status, expected 1"
  [ -e "$work/log_pp0" ] && fail "--postprocess without interpreters launched a script"
  grep -q "^No post-processing script can be launched on $D, nothing to do" "$work/err_pp0" &&
    grep -qxF "  drawSiteLogos.py, summariseRun.py and exportRunData.py: $py" "$work/err_pp0" &&
    grep -qxF "  plotRun.r: $r" "$work/err_pp0" ||
    fail "--postprocess without interpreters: $(cat "$work/err_pp0")"
}

# A copy of the executable without its scripts: said once, at start-up,
# with where they were looked for and how to reach them; none is launched
# (each run's progress file says so), the runs complete with status 0.
# Without one script only that one is left out; --no-scripts says nothing;
# --postprocess with no script to launch fails.
missing_scripts() {
  local input=$fixtures/golden_both/input.fa prog=$work/prog script d
  local opts="-i 3 -c 1 -r 3 -m 3 -S 5 -C 4 -n 1"
  make_progdir "$prog"
  make_stubs "$prog" "$work/bin" python3 Rscript
  for script in $scripts; do rm "$prog/$script"; done
  LAUNCH_LOG=$work/log PATH=$work/bin "$prog/cisprog" -f "$input" -o "$work/out" -t 2 $opts \
    >/dev/null 2>"$work/err" || fail "exit status $? without scripts"
  [ -e "$work/log" ] && fail "an interpreter was launched without scripts: $(cat "$work/log")"
  [ "$(grep -c '^Warning' "$work/err")" = 1 ] &&
    grep -q "^Warning: the post-processing scripts are not in $prog, where this cisprog looks" \
      "$work/err" && grep -q 'symbolic link.*--no-scripts' "$work/err" ||
    fail "the missing scripts are not said once: $(cat "$work/err")"
  [ -s "$work/out/bestSolution/complete.txt" ] || fail "no complete bestSolution without scripts"
  for d in "$work"/out/*/; do
    [ "$(grep -c "^[a-zA-Z]*\.[pyr]* not launched: it is not in $prog\$" "$d/progress.txt")" = 4 ] ||
      fail "$d: the progress file does not record the four scripts left out"
    grep -q "^python3 " "$d/progress.txt" && fail "$d: a launch line without scripts"
  done

  PATH=$work/bin "$prog/cisprog" -f "$input" -o "$work/quiet" -t 1 $opts --no-scripts \
    >/dev/null 2>"$work/err_quiet" || fail "--no-scripts: exit status $?"
  grep -q 'Warning' "$work/err_quiet" && fail "--no-scripts: $(cat "$work/err_quiet")"

  make_stubs "$prog" "$work/bin" python3 Rscript
  rm "$prog/plotRun.r"
  LAUNCH_LOG=$work/log1 PATH=$work/bin "$prog/cisprog" -f "$input" -o "$work/out1" -t 1 $opts \
    >/dev/null 2>"$work/err1" || fail "exit status $? without plotRun.r"
  [ "$(grep -c '^Warning' "$work/err1")" = 1 ] &&
    grep -q "^Warning: $prog lacks plotRun.r of the post-processing scripts" "$work/err1" ||
    fail "a missing plotRun.r is not said once: $(cat "$work/err1")"
  grep -qx 'script drawSiteLogos.py' "$work/log1" && ! grep -qx 'script plotRun.r' "$work/log1" ||
    fail "without plotRun.r, the other scripts are not the ones launched"
  grep -qx "plotRun.r not launched: it is not in $prog" "$work/out1/bestSolution/progress.txt" ||
    fail "the progress file does not record plotRun.r left out"

  for script in $scripts; do rm -f "$prog/$script"; done
  "$prog/cisprog" --postprocess "$work/out/bestSolution" -f "$input" >/dev/null 2>"$work/err_pp"
  local status=$?
  [ $status = 1 ] || fail "--postprocess without scripts: exit status $status, expected 1"
  grep -q "^The post-processing scripts are not in $prog, where" "$work/err_pp" ||
    fail "--postprocess without scripts: $(cat "$work/err_pp")"
}

# Whether process $1 lives (an ended one may wait as a zombie for a reaper).
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

# Scripts in a process group of their own, ended with it: one that outlives
# its time limit is stopped with its children and the run goes on; a stop of
# the analysis ends a script's children too.
script_limits() {
  local input=$fixtures/golden_both/input.fa prog=$work/prog
  local opts="-i 3 -c 1 -r 3 -m 3 -S 5 -C 4 -n 1 -t 1"
  make_progdir "$prog"
  make_stubs "$prog" "$work/bin" python3 Rscript
  # The plots never end, and leave a child that would.
  printf '%s\n' 'sleep 300 & echo $! >"$LAUNCH_LOG.child"' 'sleep 300' >"$prog/plotRun.r"
  LAUNCH_LOG=$work/log PATH=$work/bin:/usr/bin:/bin "$prog/cisprog" -f "$input" -o "$work/out" \
    $opts --script-timeout 1 >/dev/null 2>"$work/err" || fail "time limit: exit status $?"
  grep -q '^Warning: plotRun.r did not end within 1 s on .*/run0 and was stopped; the run goes on' \
    "$work/err" || fail "time limit: not said: $(cat "$work/err")"
  grep -q '^script exportRunData.py$' "$work/log" || fail "time limit: the later scripts did not run"
  [ -s "$work/out/bestSolution/complete.txt" ] || fail "time limit: the run did not complete"
  local child
  child=$(cat "$work/log.child")
  sleep 0.2
  alive "$child" && fail "time limit: the script's child lives on"

  # Stopped while the plots run: the script's own child ends too.
  rm -f "$work/log.child"
  LAUNCH_LOG=$work/log PATH=$work/bin:/usr/bin:/bin "$prog/cisprog" -f "$input" -o "$work/out2" \
    $opts >/dev/null 2>"$work/err2" &
  local pid=$! waited=0
  while [ ! -s "$work/log.child" ] && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
  kill -INT $pid
  wait $pid
  local status=$?
  [ $status = 130 ] || fail "stop: exit status $status, expected 130"
  child=$(cat "$work/log.child")
  sleep 0.2
  alive "$child" && fail "stop: the script's child lives on"
  true
}

# A fatal stop inside a worker: the last script of run 0 puts a plain file
# where run 1's directory goes, so run 1 cannot create its files.
worker_failure() {
  local input=$fixtures/golden_both/input.fa prog=$work/prog
  make_progdir "$prog"
  make_stubs "$prog" "$work/bin" python3 Rscript
  printf '%s\n' 'case $2 in *run0) : >"$2/../run1" ;; esac' >"$prog/exportRunData.py"
  LAUNCH_LOG=$work/log PATH=$work/bin "$prog/cisprog" -f "$input" -o "$work/out" -t 4 -n 2 \
    -i 3 -c 1 -r 3 -m 3 -S 5 -C 4 >"$work/stdout.txt" 2>"$work/stderr.txt"
  local status=$?
  [ $status = 1 ] || fail "exit status $status, expected 1"
  grep -qxF "$work/out//run1/progress.txt is not writable: Not a directory." "$work/stderr.txt" ||
    fail "no 'is not writable' message: $(cat "$work/stderr.txt")"
  grep -q '^Full posterior for run 0 is ' "$work/out/run0/pssm.txt" || fail "run0 incomplete"
  [ -s "$work/out/run0/info.txt" ] || fail "run0 lost info.txt"
  [ -e "$work/out/bestSolution" ] && fail "bestSolution made after a fatal stop"
  true
}

# A rename to bestSolution that fails is said on the error stream with
# status 1, never an announcement of a directory that is not there (no
# posterior at all is the unit tests'). Pseudocounts the arithmetic cannot
# carry, which once ended runs in the sampler's or the checker's dead ends,
# are refused as values, and the analysis completes.
best_solution_stops() {
  local input=$fixtures/golden_both/input.fa prog=$work/prog
  local opts="-t 2 -n 1 -i 3 -c 1 -r 3 -m 3 -S 5 -C 4 -v 0"
  mkdir -p "$work/empty"
  bare -f "$input" -o "$work/extremes" $opts -p 1e-30 -g 1e-30 -Y 1e300 -N 1e16 \
    >"$work/stdout.txt" 2>"$work/stderr.txt" || fail "extreme pseudocounts: exit status $?"
  [ "$(grep -c ' not allowed (from 1e-06 to 1e+06), using default of ' "$work/stderr.txt")" = 4 ] ||
    fail "extreme pseudocounts: not refused: $(cat "$work/stderr.txt")"
  grep -q 'Output is in' "$work/stdout.txt" || fail "extreme pseudocounts: no final message"
  grep -q -i 'debug\|weight becoming\|quitting' "$work/stdout.txt" "$work/stderr.txt" &&
    fail "extreme pseudocounts: an internal diagnostic reached the user"

  # A non-empty bestSolution left by a script: the rename fails.
  make_progdir "$prog"
  make_stubs "$prog" "$work/bin" python3 Rscript
  printf '%s\n' '/bin/mkdir -p "$2/../bestSolution/taken"' >"$prog/exportRunData.py"
  LAUNCH_LOG=$work/log PATH=$work/bin "$prog/cisprog" -f "$input" -o "$work/out" $opts \
    >"$work/stdout.txt" 2>"$work/stderr.txt"
  status=$?
  [ $status = 1 ] || fail "rename: exit status $status, expected 1"
  grep -q "^$work/out//run[01] cannot be renamed to $work/out//bestSolution\.\$" \
    "$work/stderr.txt" || fail "rename: message missing: $(cat "$work/stderr.txt")"
  grep -q 'Output is in' "$work/stdout.txt" && fail "rename: final message written"
  true
}

# A full disk (here a file-size limit, whose signal the program does not
# die of) is a fatal stop, never a truncated report behind a success.
write_error() {
  mkdir -p "$work/empty"
  cp "$fixtures/golden_both/input.fa" "$work/input.fa"
  # settings.txt (about 1 KiB with a short input name) fits under 2 KiB; the
  # posterior trace of 60 iterations does not.
  (cd "$work" && PATH=$work/empty CISPROG_PYTHON=python CISPROG_RSCRIPT=Rscript \
    "$BASH" -c 'ulimit -f 2; exec "$@"' sh \
    "$cisprog" -f input.fa -o out -t 1 -i 60 -c 5 -r 3 -m 3 -S 5 -C 4 -v 2 \
    >/dev/null 2>"$work/stderr.txt")
  local status=$?
  [ $status = 1 ] || fail "exit status $status, expected 1"
  grep -q '^out//run0/[a-z]*\.txt is not writable: File too large\.$' "$work/stderr.txt" ||
    fail "no message: $(cat "$work/stderr.txt")"
  [ -e "$work/out/bestSolution" ] && fail "bestSolution made after a write error"
  true
}

# Standard output lost, to a reader that stopped reading or to a closed
# descriptor: the progress lines go, the results are those of a plain run.
lost_output() {
  local input=$fixtures/golden_both/input.fa
  local opts="-t 2 -n 2 -i 20 -c 5 -r 3 -m 3 -S 5 -C 4 -v 2 -a 3"
  mkdir -p "$work/empty" "$work/plain" "$work/head" "$work/closed"
  (cd "$work/plain" && bare -f "$input" -o out $opts >stdout.txt) ||
    fail "plain run: exit status $?"
  local statuses
  statuses=$(cd "$work/head" &&
    bare -f "$input" -o out $opts | head -1 >first.txt
    echo "${PIPESTATUS[*]}")
  [ "$statuses" = "0 0" ] || fail "| head -1: exit statuses $statuses, expected 0 0"
  cmp -s "$work/head/first.txt" <(head -1 "$work/plain/stdout.txt") ||
    fail "| head -1 did not get the first line"
  (cd "$work/closed" && bare -f "$input" -o out $opts >&-) ||
    fail "closed standard output: exit status $?"
  local how
  for how in head closed; do
    diff -r "$work/plain/out" "$work/$how/out" >"$work/diff.txt" || {
      head -20 "$work/diff.txt" >&2
      fail "$how: output directory differs from the plain run's"
    }
  done
}

# The sampler as a whole: a planted data set is recovered, motifs and programs.
recovery() {
  local dir=$fixtures/recovery
  command -v "$python" >/dev/null 2>&1 || skip "no Python interpreter for the recovery check"
  mkdir -p "$work/empty"
  bare -f "$dir/input.fa" -o "$work/out" $(cat "$dir/options.txt") \
    >/dev/null || fail "exit status $?"
  "$python" "$here/check_recovery.py" "$dir/truth.tsv" "$work/out/bestSolution/info.txt" ||
    fail "planted motifs or programs not recovered"
}

# The fast weights: runs that use them end with a model the run worker's
# checker accepts, settings.txt says they were on, and the scalar, AVX2 and
# widest paths, which give the same weights bit for bit, give the same run
# directories.
fast_weights() {
  local input=$fixtures/golden_both/input.fa level
  local opts="--fast-weights --no-scripts -t 2 -n 1 -i 30 -c 10 -r 3 -m 3 -S 5 -C 4 -v 2 -a 7"
  mkdir -p "$work/empty"
  for level in widest avx2 scalar; do
    mkdir "$work/$level"
    # shellcheck disable=SC2086
    (cd "$work/$level" && PATH=$work/empty CISPROG_SIMD=$level "$cisprog" -f "$input" -o out \
      $opts >stdout.txt 2>stderr.txt) || fail "$level: exit status $?"
  done
  grep -qx "Will weigh the site draw's windows in integer log-odds (fast weights)" \
    "$work/widest/out/settings.txt" || fail "settings.txt does not name the fast weights"
  for level in avx2 scalar; do
    diff -r "$work/widest/out" "$work/$level/out" >"$work/diff.txt" || {
      head -20 "$work/diff.txt" >&2
      fail "the $level path's runs differ from the widest path's"
    }
  done
}

# The discovery pipeline's golden, then the same runs on two threads: every
# run directory the same (settings.txt names the thread count).
golden_discover() {
  check_golden golden_discover
  local dir=$work/golden_discover two=$work/two_threads
  mkdir -p "$two/empty"
  make_progdir "$two/bin"
  cp "$dir/input.fa" "$dir/known.jaspar" "$two/"
  # shellcheck disable=SC2046
  (cd "$two" && PATH=$two/empty CISPROG_MOTIF_DB=known.jaspar CISPROG_JASPAR_DIR=empty \
    ./bin/cisprog -f input.fa -o out $(golden_options golden_discover | sed 's/-n 1/-n 2/') \
    >/dev/null 2>&1) || fail "golden_discover on two threads: exit status $?"
  sed -i "s|$(readlink -f "$two/bin")|PROGDIR|g" "$two"/out/*/progress.txt
  diff -r -x settings.txt "$dir/out" "$two/out" >"$work/diff.txt" || {
    head -20 "$work/diff.txt" >&2
    fail "golden_discover: two threads give other runs than one"
  }
}

# The goldens again with the vector paths capped: at none (CISPROG_SIMD=scalar,
# what a processor without AVX2 takes) and at AVX2 (a processor without
# AVX-512): the same files to the last byte.
golden_capped() {
  export CISPROG_SIMD=$1
  local name
  for name in golden_both golden_forward golden_exact golden_discover; do check_golden "$name"; done
}

case $case_name in
  golden_both | golden_forward | golden_exact) check_golden "$case_name" ;;
  golden_discover) golden_discover ;;
  golden_scalar) golden_capped scalar ;;
  golden_avx2) golden_capped avx2 ;;
  regenerate) regenerate ;;
  reproducible | tied_best | launches | missing_scripts | missing_interpreters | script_limits | worker_failure | best_solution_stops | \
    write_error | lost_output | recovery | fast_weights)
    $case_name ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
