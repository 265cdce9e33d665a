#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program
# through a symbolic link elsewhere, with an input and an output directory
# whose names start with "-": the installed scripts must be found and must
# write their files.
#
#   install_test.sh CMAKE BUILD_DIR FIXTURES VERSION
set -u
cmake=$1
build=$2
fixtures=$3
version=$4

work=$(mktemp -d /tmp/cisprog_install_XXXXXX)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/helpers.sh"

missing=
python3 -c 'import matplotlib' 2>/dev/null || missing="$missing python3-matplotlib"
command -v Rscript >/dev/null || missing="$missing Rscript"
[ -z "$missing" ] || skip "missing for the install check:$missing"

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
  fail "cmake --install: $(cat "$work/install.log")"
lib=$prefix/libexec/cisprog
[ -x "$prefix/bin/cisprog" ] || fail "no bin/cisprog"
for script in drawSiteLogos.py summariseRun.py plotRun.r exportRunData.py runfiles.py; do
  [ -x "$lib/$script" ] || fail "$script is not installed with its run bit"
done
[ -f "$lib/seqlogo.py" ] || fail "seqlogo.py is not installed"
[ -f "$prefix/share/man/man1/cisprog.1" ] || fail "no manual page"
[ -f "$prefix/share/doc/cisprog/LICENSE" ] || fail "no licence"
# Every relative link and image of the installed README leads to an installed file.
doc=$prefix/share/doc/cisprog
for target in $(grep -o '](\([^)#:]*\))' "$doc/README.md" | sed 's/^](//; s/)$//' | sort -u); do
  [ -e "$doc/$target" ] || fail "the installed README links $target, which is not installed"
done
[ -e "$prefix/bin/drawSiteLogos.py" ] && fail "scripts installed into bin/"

mkdir "$work/elsewhere" "$work/run"
ln -s "$prefix/bin/cisprog" "$work/elsewhere/cis"
cp "$fixtures/golden_both/input.fa" "$work/run/-in.fa"
(cd "$work/run" && ../elsewhere/cis -f -in.fa -o -x -t 2 -n 1 -i 30 -c 10 -r 3 -m 3 -S 5 -C 4 \
  -v 2 -a 7 >stdout.txt 2>stderr.txt) || fail "exit status $?: $(cat "$work/run/stderr.txt")"
grep -qxF "path is $(readlink -f "$lib")" "$work/run/stdout.txt" ||
  fail "program directory: $(head -1 "$work/run/stdout.txt")"
best=$work/run/-x/bestSolution
for file in logos/motif_01.png logos/motif_01_rc.svg summary.html summary.tsv \
  plots/posterior_trace.png plots/presence_heatmap.pdf motifs.meme sites.bed run.json; do
  [ -s "$best/$file" ] || fail "no $file in bestSolution; error stream: $(cat "$work/run/stderr.txt")"
done
[ -s "$work/run/-x/run1/summary.html" ] || [ -s "$work/run/-x/run0/summary.html" ] ||
  fail "the other run has no summary"
grep -qF "\"version\": \"$version\"" "$best/run.json" || fail "run.json does not record version $version"
echo "PASS: install"
