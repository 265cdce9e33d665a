#!/usr/bin/env bash
# Fails when a source file under src/ includes a header of a folder above its
# own. Folders depend one way:
#   common <- sequence <- model <- sampler, search <- report <- learning <- driver
# sampler and search sit side by side (neither includes the other), and of
# report/ learning includes only the progress printer (report/report.h).
# model/bookkeeping.h, the pieces the model's edits are made of, is for
# model/ alone. main.cpp may include anything. (tools/check_model_writes.sh
# checks that only model/ writes the model record.)
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case "$1" in
    common) echo 0 ;;
    sequence) echo 1 ;;
    model) echo 2 ;;
    sampler | search) echo 3 ;;
    report) echo 4 ;;
    learning) echo 5 ;;
    driver) echo 6 ;;
    *) echo "unknown folder: $1" >&2; exit 2 ;;
  esac
}

bad=0
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")
  from=${file%%/*}
  to=${header%%/*}
  [ "$from" = "$to" ] && continue
  [ "$to" = "$header" ] && continue  # a header without a folder is local
  if [ "$(rank "$to")" -ge "$(rank "$from")" ]; then
    echo "back edge: $file includes $header" >&2
    bad=1
  fi
  if [ "$header" = model/bookkeeping.h ] && [ "$from" != model ]; then
    echo "model/bookkeeping.h is for model/ alone: $file includes it" >&2
    bad=1
  fi
  if [ "$from" = learning ] && [ "$to" = report ] && [ "$header" != report/report.h ]; then
    echo "learning/ may include only the progress printer of report/: $file includes $header" >&2
    bad=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' common sequence model sampler \
           search report learning driver | sed -E 's/^([^:]+):[0-9]+:/\1:/')
if [ "$bad" -ne 0 ]; then
  echo "includes must follow common <- sequence <- model <- sampler, search <- report <-" \
       "learning <- driver" >&2
  exit 1
fi
echo "includes: no back edge"
