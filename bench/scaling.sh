#!/usr/bin/env bash
# How one run's cost grows with the input: `-t 1 -n 1 -i 20 -c 5` on 2,500,
# 10,000 and 50,000 sequences of 200 bp and on one sequence of 20 Mbp, each
# timed as a whole process by /usr/bin/time -v. The last column divides each
# wall time per sequence by that of the smallest input: 1.0 is linear growth,
# and the bar is 1.2 at 50,000 sequences.
#
#   scaling.sh CISPROG [WORKDIR]     (SCALING_SIZES="2500 10000" for fewer)
set -euo pipefail

cisprog=$(readlink -f "$1")
work=${2:-$(mktemp -d /tmp/cisprog_scaling_XXXXXX)}
here=$(dirname "$(readlink -f "$0")")
python=$(command -v python3)
sizes=${SCALING_SIZES:-"2500 10000 50000 long"}
mkdir -p "$work/empty"

input_for() {
  local f
  if [ "$1" = long ]; then
    f=$work/long_20M.fa
    [ -s "$f" ] || "$python" "$here/make_fasta.py" --bases 20000000 --length 20000000 -o "$f"
  else
    f=$work/seqs_$1x200.fa
    [ -s "$f" ] || "$python" "$here/make_fasta.py" --bases $(($1 * 200)) --length 200 -o "$f"
  fi
  echo "$f"
}

# Wall seconds and peak resident KiB of one run; no interpreter on the
# search path, so the post-processing scripts are not part of the figure.
measure() {
  local input=$1 out=$2 log=$2.time
  rm -rf "$out"
  PATH=$work/empty /usr/bin/time -v "$cisprog" -f "$input" -o "$out" -t 1 -n 1 -i 20 -c 5 \
    >"$out.stdout" 2>"$log" || { echo "run on $input failed, see $log" >&2; exit 1; }
  local wall rss
  wall=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$log")
  echo "$wall $rss"
}

printf '%-22s %10s %10s %14s\n' input "wall s" "peak MiB" "per-seq ratio"
base=""
for size in $sizes; do
  input=$(input_for "$size")
  read -r wall rss < <(measure "$input" "$work/out_$size")
  if [ "$size" = long ]; then
    label="1 x 20 Mbp"
    ratio="-"
  else
    label="$size x 200 bp"
    per=$(awk -v w="$wall" -v n="$size" 'BEGIN { printf "%.6g", w / n }')
    [ -n "$base" ] || base=$per
    ratio=$(awk -v p="$per" -v b="$base" 'BEGIN { printf "%.2f", p / b }')
  fi
  printf '%-22s %10.2f %10.1f %14s\n' "$label" "$wall" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$ratio"
done
