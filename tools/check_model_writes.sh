#!/usr/bin/env bash
# Fails when code outside src/model/ assigns to a field of the model record
# (modelStruct, countStruct). Every other source file under src/ and bench/
# is compiled, syntax only, with CISPROG_MODEL_READ_ONLY, under which
# src/model/model.h makes each field const: a write anywhere but in
# src/model/ is then a compile error, which this script reports. The record
# changes only through the edits of src/model/edits.h.
#   tools/check_model_writes.sh [compiler]
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=${1:-${CXX:-c++}}
generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT
mkdir -p "$generated/common"
sed 's/@PROJECT_VERSION@/0/' src/common/version.h.in >"$generated/common/version.h"

files=$(find src bench -name '*.cpp' -not -path 'src/model/*' | sort)
bad=0
for f in $files; do
  if ! "$cxx" -std=c++20 -fsyntax-only -DCISPROG_MODEL_READ_ONLY -Isrc -Itests/support -I"$generated" \
      -DCISPROG_SCRIPT_DIR_FROM_BIN='""' "$f" 2>"$generated/errors"; then
    # A benchmark whose optional library is not installed cannot be read.
    if grep -qE 'fatal error: (benchmark)/' "$generated/errors"; then
      echo "skipped $f: its benchmark library is not installed"
      continue
    fi
    echo "model record written outside src/model/ (or not compilable) in $f:" >&2
    grep -E 'error' "$generated/errors" | head -5 >&2
    bad=1
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "only src/model/ writes the model record: make the change through an edit of" \
       "src/model/edits.h" >&2
  exit 1
fi
echo "model record: written only in src/model/"
