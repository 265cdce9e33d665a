#!/usr/bin/env bash
# Builds cisprog (release) and runs it on the bundled example data set.
#   examples/run_example.sh [OUTPUT_DIR]      (default: example_out, must not exist)
#
# Installs (as root, with apt-get) only what the example needs and lacks: the
# build tools and zlib, and the Python and R packages of the post-processing
# scripts. Without root it says what to install; the run itself needs only
# the build tools, the scripts' packages only add pictures and pages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-example_out}

# The interpreter the scripts will use: the user's choice, else the system's
# (which sees Debian's python3-* packages), else the first on the search path.
python=${CISPROG_PYTHON:-}
if [ -z "$python" ]; then
  if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; else python=python3; fi
fi

build_missing=()
scripts_missing=()
command -v cmake >/dev/null || build_missing+=(cmake)
command -v ninja >/dev/null || build_missing+=(ninja-build)
command -v g++ >/dev/null || build_missing+=(g++)
[ -f /usr/include/zlib.h ] || build_missing+=(zlib1g-dev)
if ! command -v "$python" >/dev/null; then
  scripts_missing+=(python3 python3-matplotlib)
elif ! "$python" -c 'import matplotlib' 2>/dev/null; then
  scripts_missing+=(python3-matplotlib)
fi
command -v "${CISPROG_RSCRIPT:-Rscript}" >/dev/null || scripts_missing+=(r-base-core)

missing=("${build_missing[@]}" "${scripts_missing[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
    build_missing=()
  else
    echo "run_example.sh: missing, to install as root: apt-get install ${missing[*]}" >&2
    if [ ${#build_missing[@]} -gt 0 ]; then
      echo "run_example.sh: cisprog cannot be built without ${build_missing[*]}" >&2
      exit 1
    fi
    echo "run_example.sh: running without them: the runs complete, some pictures are left out" >&2
  fi
fi

(cd "$root" && cmake --preset release >/dev/null && cmake --build build -j2 --target cisprog)

CISPROG_PYTHON=$python "$root/build/cisprog" -f "$root/examples/example.fa" -o "$out" \
  --discover -n 2 -r 6 -m 8
