#!/usr/bin/env bash
# The CWL description of cisprog: cwltool validates it and runs it on the
# bundled example (with few runs and iterations), and the outputs it declares
# are the files of the analysis.
#
#   cwl_test.sh CISPROG SOURCE_DIR
set -u
cisprog=$(readlink -f "$1")
source_dir=$(readlink -f "$2")

source "$(dirname "$(readlink -f "$0")")/helpers.sh"
command -v cwltool >/dev/null || skip "cwltool is missing (Debian: cwltool)"

work=$(mktemp -d /tmp/cisprog_cwl_XXXXXX)
trap 'rm -rf "$work"' EXIT
tool=$source_dir/workflow/cisprog.cwl

cwltool --validate "$tool" >"$work/validate.log" 2>&1 || fail "not valid CWL: $(tail -5 "$work/validate.log")"

# The program is found on the search path, as an installed one would be.
(cd "$work" && PATH=$(dirname "$cisprog"):$PATH cwltool --quiet --outdir out "$tool" \
  --fasta "$source_dir/examples/example.fa" --outdir example --runs 2 --threads 2 \
  --iterations 100 --convergence 20 --max_programs 6 --max_motifs 8 --seed 3 \
  >outputs.json 2>cwl.log) || fail "cwltool run: $(tail -20 "$work/cwl.log")"

python3 - "$work/outputs.json" "$work/out" <<'PY' || fail "the declared outputs"
import json, os, sys
outputs = json.load(open(sys.argv[1]))
root = sys.argv[2]
best = os.path.join(root, "example", "bestSolution")
want = {"results": os.path.join(root, "example"), "best": best,
        "motif_table": os.path.join(best, "motifs.tsv"),
        "known_enrichment": os.path.join(best, "known_enrichment.tsv"),
        "log": os.path.join(root, "cisprog.log")}
for key, path in want.items():
    got = outputs[key]["path"] if outputs.get(key) else None
    assert got == path, (key, got, path)
assert os.path.isfile(os.path.join(best, "pssm.txt"))
assert "Output is in" in open(want["log"]).read()
with open(os.path.join(root, "example", "settings.txt")) as fh:
    text = fh.read()
assert "Number of distinct runs: 2" in text and "Will use 3 as the primary seed" in text, text
PY
echo "PASS: cwl"
