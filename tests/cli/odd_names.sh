#!/usr/bin/env bash
# Output directories whose names a shell would read as code: the scripts of
# every run, --postprocess and the Snakemake workflow make their files there,
# and no command hidden in the name is ever run.
#
#   odd_names.sh CASE CISPROG FIXTURES SOURCE_DIR     CASE: program, postprocess, workflow
set -u

case_name=$1
cisprog=$(readlink -f "$2")
fixtures=$(readlink -f "$3")
source_dir=$(readlink -f "$4")

work=$(mktemp -d /tmp/cisprog_names_XXXXXX)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/helpers.sh"

# Blanks, a command substitution, both quotes.
name='a b;$(touch x)'\''"'
opts="-t 2 -n 2 -i 5 -c 2 -r 3 -m 3 -S 5 -C 4"
cp "$fixtures/golden_both/input.fa" "$work/input.fa"

grep -q '^python=/' "$(dirname "$cisprog")/interpreters.txt" 2>/dev/null ||
  skip "the build found no Python with matplotlib for the scripts"
grep -q '^rscript=/' "$(dirname "$cisprog")/interpreters.txt" || skip "the build found no Rscript"

# What the scripts make in run directory $1, and nothing made by a name.
check_made() {
  local D=$1 file
  for file in plots/presence_heatmap.png plots/presence_heatmap.pdf summary.html run.json \
    motifs.meme logos/motif_01.png; do
    [ -s "$D/$file" ] || fail "$case_name: no $file in $D: $(cat "$work/err.txt" 2>/dev/null)"
  done
  [ -z "$(find "$work" -name x)" ] || fail "$case_name: a command in the name was run"
}

program() {
  (cd "$work" && "$cisprog" -f input.fa -o "$name" $opts >/dev/null 2>err.txt) ||
    fail "exit status $?: $(cat "$work/err.txt")"
  check_made "$work/$name/bestSolution"
}

postprocess() {
  (cd "$work" && "$cisprog" -f input.fa -o "$name" $opts --no-scripts >/dev/null 2>err.txt) ||
    fail "exit status $?: $(cat "$work/err.txt")"
  [ -e "$work/$name/bestSolution/summary.html" ] && fail "--no-scripts made a page"
  (cd "$work" && "$cisprog" --postprocess "$name/bestSolution" -f input.fa >/dev/null 2>err.txt) ||
    fail "--postprocess: exit status $?: $(cat "$work/err.txt")"
  check_made "$work/$name/bestSolution"
}

workflow() {
  command -v snakemake >/dev/null 2>&1 || skip "no snakemake"
  # A configuration file, whose quoting YAML defines, carries the name.
  local quoted=${name//\"/\\\"}
  printf 'input: input.fa\noutdir: "%s"\nruns: 2\nruns_per_job: 1\nthreads_per_job: 1\noptions: "%s"\ncisprog: %s\n' \
    "$quoted" "${opts#-t 2 -n 2 }" "$cisprog" >"$work/config.yaml"
  (cd "$work" && snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --configfile config.yaml \
    >flow.log 2>&1) || {
    tail -30 "$work/flow.log" >&2
    fail "workflow: exit status"
  }
  check_made "$work/$name/bestSolution"
}

case $case_name in
  program | postprocess | workflow) $case_name ;;
  *) fail "unknown case $case_name" ;;
esac
echo "PASS: $case_name"
