#!/usr/bin/env bash
# What the known-motif enrichment costs a user: the whole program on 600
# sequences of 500 bp with as little learning as it allows (one run, -i 0
# -c 0 -r 1 -m 1, no scripts), for the build at hand and for a reference
# commit (one without the enrichment, say), run in turn, so that the paired
# ratio holds on a shared machine whose speed drifts. With the installed
# collections (r-bioc-pwmenrich, 331 matrices) and CISPROG_MOTIF_DB unset.
#
#   bench/enrichment_speed.sh REF [RUNS] [THREADS]    e.g. bench/enrichment_speed.sh main 5 1
#
# REF is any commit of this repository, built in a temporary folder, or
# `none`: the build at hand with no collection to scan (CISPROG_JASPAR_DIR an
# empty folder), so that the difference is what the known motifs cost (the
# enrichment and the motif table's matches). RUNS paired runs (default 5),
# THREADS the -n of each (default 1). Prints the median wall time and peak
# memory of each build and the median of the paired differences and ratios.
set -euo pipefail
if [ $# -lt 1 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
ref=$1
runs=${2:-5}
threads=${3:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

builds="here ref"
if [ "$ref" = none ]; then
  refsha=none
  builds=here
  mkdir "$tmp/no-collections"
else
  refsha=$(git -C "$root" rev-parse --short "$ref^{commit}")
fi
echo "building the build at hand and the reference $ref ($refsha) ..." >&2
for build in $builds; do
  src=$root
  if [ $build = ref ]; then
    src=$tmp/ref-src
    mkdir -p "$src"
    git -C "$root" archive "$refsha" | tar -x -C "$src"
  fi
  cmake -S "$src" -B "$tmp/$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$tmp/$build" -j3 --target cisprog >/dev/null
  # The executable alone: no post-processing scripts beside it.
  mkdir "$tmp/$build-bin"
  cp "$tmp/$build/cisprog" "$tmp/$build-bin/cisprog"
done
refenv=()
if [ "$ref" = none ]; then
  cp -r "$tmp/here-bin" "$tmp/ref-bin"
  refenv=(CISPROG_JASPAR_DIR="$tmp/no-collections")
fi

python3 "$root/examples/make_example.py" --out "$tmp/big" --seed 7 --motifs 5 \
  --programs '1,2;3,4;2,5' --per-program 200 --length 500 --width 12 --presence 0.8 \
  --noise 0.1 >/dev/null

for r in $(seq 1 "$runs"); do
  for build in ref here; do
    echo "  run $r of $runs: $build" >&2
    extra=()
    [ $build = ref ] && extra=("${refenv[@]}")
    env -u CISPROG_MOTIF_DB "${extra[@]}" /usr/bin/time -f "%e %M" -o "$tmp/$build.$r.time" \
      "$tmp/$build-bin/cisprog" -f "$tmp/big.fa" -o "$tmp/out.$build.$r" -t 1 -n "$threads" \
      -i 0 -c 0 -r 1 -m 1 --no-scripts >/dev/null 2>&1
    rm -rf "$tmp/out.$build.$r"
  done
done

python3 - "$tmp" "$runs" "$refsha" "$threads" <<'PY'
import statistics, sys
tmp, runs, refsha, threads = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
def read(build):
    return [tuple(float(v) for v in open(f"{tmp}/{build}.{r}.time").read().split()[-2:])
            for r in range(1, runs + 1)]
ref, here = read("ref"), read("here")
print(f"600 x 500 bp, -t 1 -n {threads} -i 0 -c 0 -r 1 -m 1 --no-scripts, median of {runs} paired runs")
print(f"  {'':24} {'ref ' + refsha:>14} {'at hand':>10}")
print(f"  {'wall time (s)':24} {statistics.median(t for t, _ in ref):14.2f} "
      f"{statistics.median(t for t, _ in here):10.2f}")
print(f"  {'peak memory (MiB)':24} {statistics.median(m for _, m in ref) / 1024:14.1f} "
      f"{statistics.median(m for _, m in here) / 1024:10.1f}")
print(f"  at hand - ref: {statistics.median(h[0] - r[0] for h, r in zip(here, ref)):.2f} s; "
      f"at hand / ref: {statistics.median(h[0] / r[0] for h, r in zip(here, ref)):.2f}")
PY
