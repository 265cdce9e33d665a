#!/usr/bin/env bash
# Builds cisprog (release) and runs it on the bundled example data set.
#   examples/run_example.sh [OUTPUT_DIR]      (default: example_out, must not exist)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-example_out}

# The packages the build and the post-processing scripts use.
if [ -f "$root/.ci/install-packages" ]; then
  bash "$root/.ci/install-packages"
fi

(cd "$root" && cmake --preset release >/dev/null && cmake --build build -j2 --target cisprog)

# The scripts need Debian's Python packages: prefer the system interpreter to
# any other python3 that comes first on the search path.
if [ -x /usr/bin/python3 ]; then
  PATH=/usr/bin:$PATH
fi

"$root/build/cisprog" -f "$root/examples/example.fa" -o "$out" \
  -t 4 -n 2 -i 1000 -c 100 -r 6 -m 8
