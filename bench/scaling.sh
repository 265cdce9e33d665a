#!/usr/bin/env bash
# How a run's cost grows with the input, and what a genome's promoters cost.
#
#   scaling.sh CISPROG [WORKDIR]
#
# Growth: `-t 1 -n 1 -i 20 -c 5` on 2,500, 10,000 and 50,000 sequences of
# 200 bp and on one sequence of 20 Mbp, each timed as a whole process by
# /usr/bin/time -v. The column "per-seq ratio" divides each CPU time per
# sequence by that of the smallest input: 1.0 is linear growth, and the bar is
# 1.2 at 50,000 sequences. CPU seconds, not wall seconds, make the ratios and
# the seconds per megabase: on a loaded machine a process waits for a core.
#
# Genome scale (the size "genome", not run unless asked for): 20,000
# sequences of 1 kbp with planted motifs (examples/make_example.py), one
# `--discover` run at the defaults on one core (`-t 1 -n 1`): its wall time,
# peak memory and seconds per megabase, the cost model of a run. With
# SCALING_WORKFLOW=CORES it then makes the whole --discover analysis (its
# default four runs) over the Snakemake workflow's parts, one run per job, on
# CORES cores, and prints its wall and CPU time.
#
#   SCALING_SIZES="2500 10000" scaling.sh build/cisprog        fewer sizes
#   SCALING_SIZES=genome scaling.sh build/cisprog              genome scale, one run
#   SCALING_SIZES=genome taskset -c 4 bash scaling.sh build/cisprog   ... pinned to core 4
#   SCALING_SIZES=genome SCALING_WORKFLOW=4 scaling.sh build/cisprog
#
# The post-processing scripts are off (no interpreter on the search path).
set -euo pipefail

cisprog=$(readlink -f "$1")
work=${2:-$(mktemp -d /tmp/cisprog_scaling_XXXXXX)}
work=$(mkdir -p "$work" && readlink -f "$work")
here=$(dirname "$(readlink -f "$0")")
python=$(command -v python3)
sizes=${SCALING_SIZES:-"2500 10000 50000 long"}
mkdir -p "$work/empty"

input_for() {
  local f
  case $1 in
  long)
    f=$work/long_20M.fa
    [ -s "$f" ] || "$python" "$here/make_fasta.py" --bases 20000000 --length 20000000 -o "$f"
    ;;
  genome)
    # Five motifs of 12 columns in three programs, 80% presence, as bench/speed's sets.
    f=$work/genome_20000x1k.fa
    [ -s "$f" ] || "$python" "$here/../examples/make_example.py" --out "${f%.fa}" --seed 11 \
      --motifs 5 --programs '1,2;3,4;2,5' --per-program 6667 --length 1000 --width 12 \
      --presence 0.8 --noise 0.1 >/dev/null
    ;;
  *)
    f=$work/seqs_$1x200.fa
    [ -s "$f" ] || "$python" "$here/make_fasta.py" --bases $(($1 * 200)) --length 200 -o "$f"
    ;;
  esac
  echo "$f"
}

# Wall seconds, CPU seconds (its children's included) and peak resident KiB
# of one whole process (the arguments after the log's name), from
# /usr/bin/time -v. With "clean" first, the process finds no interpreter on
# its search path, which keeps the post-processing scripts off.
measure() {
  local search=$PATH
  if [ "$1" = clean ]; then search=$work/empty; shift; fi
  local log=$1
  shift
  PATH=$search /usr/bin/time -v "$@" >"$log.stdout" 2>"$log" ||
    { echo "failed: $* (see $log)" >&2; exit 1; }
  local wall user sys rss
  wall=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  user=$(sed -n 's/^\s*User time (seconds): //p' "$log")
  sys=$(sed -n 's/^\s*System time (seconds): //p' "$log")
  rss=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$log")
  echo "$wall $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $rss"
}

mbp_of() { awk -v f="$1" 'BEGIN { while ((getline l < f) > 0) if (l !~ /^>/) n += length(l); print n / 1e6 }'; }

printf '%-34s %10s %10s %10s %14s %12s\n' input "wall s" "CPU s" "peak MiB" "per-seq ratio" \
  "CPU s/Mbp"
base=""
for size in $sizes; do
  input=$(input_for "$size")
  out=$work/out_$size
  rm -rf "$out"
  mbp=$(mbp_of "$input")
  if [ "$size" = genome ]; then
    read -r wall cpu rss < <(measure clean "$out.time" "$cisprog" -f "$input" \
      -o "$out" -t 1 -n 1 --discover --no-scripts)
    label="20,000 x 1 kbp, one --discover run"
    ratio="-"
  else
    read -r wall cpu rss < <(measure clean "$out.time" "$cisprog" -f "$input" \
      -o "$out" -t 1 -n 1 -i 20 -c 5)
    if [ "$size" = long ]; then
      label="1 x 20 Mbp, -i 20 -c 5"
      ratio="-"
    else
      label="$size x 200 bp, -i 20 -c 5"
      per=$(awk -v w="$cpu" -v n="$size" 'BEGIN { printf "%.6g", w / n }')
      [ -n "$base" ] || base=$per
      ratio=$(awk -v p="$per" -v b="$base" 'BEGIN { printf "%.2f", p / b }')
    fi
  fi
  printf '%-34s %10.1f %10.1f %10.1f %14s %12.2f\n' "$label" "$wall" "$cpu" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$ratio" \
    "$(awk -v c="$cpu" -v m="$mbp" 'BEGIN { print c / m }')"
  if [ "$size" = genome ]; then
    echo "cost model: one --discover run takes $(awk -v c="$cpu" -v m="$mbp" \
      'BEGIN { printf "%.0f", c / m }') CPU s per Mbp; a --discover analysis (its default" \
      "four runs) about $(awk -v c="$cpu" 'BEGIN { printf "%.1f", 4 * c / 3600 }') core-hours"
  fi
done

# The whole analysis over the workflow's parts: one run per job, the merge,
# and the post-processing scripts once on the best solution.
if [ -n "${SCALING_WORKFLOW:-}" ] && [[ " $sizes " == *" genome "* ]]; then
  input=$(input_for genome)
  out=$work/workflow_out
  rm -rf "$out" "$out".*
  snakemake=$(command -v snakemake) || { echo "snakemake is not installed" >&2; exit 1; }
  read -r wall cpu rss < <(measure "$out.time" "$snakemake" -s "$here/../workflow/Snakefile" \
    --cores "$SCALING_WORKFLOW" --config input="$input" outdir="$out" cisprog="$cisprog" \
    runs=4 runs_per_job=1 threads_per_job=1 options="--discover")
  printf '%-34s %10.1f %10.1f %10.1f %14s %12s\n' \
    "20,000 x 1 kbp, workflow, $SCALING_WORKFLOW cores" "$wall" "$cpu" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" - -
fi
