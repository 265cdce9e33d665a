#!/usr/bin/env bash
# Configures the source tree without the tests, as a packager does, with
# Python and GoogleTest made unfindable: nothing outside the tests may look
# for them (the interpreter recorded for the scripts, CISPROG_LAUNCH_PYTHON,
# is no package of the build).
#
#   no_tests_configure.sh CMAKE SOURCE_DIR GENERATOR
set -u
cmake=$1
source=$2
generator=$3
work=$(mktemp -d /tmp/cisprog_notests_XXXXXX)
trap 'rm -rf "$work"' EXIT

"$cmake" -S "$source" -B "$work" -G "$generator" -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work.log" 2>&1 || { cat "$work.log" >&2; rm -f "$work.log"; echo "FAIL: configure" >&2; exit 1; }
rm -f "$work.log"
if grep -v -e '^CMAKE_DISABLE_FIND_PACKAGE_' -e '^CISPROG_LAUNCH_PYTHON:' "$work/CMakeCache.txt" | grep -i -E '^[A-Za-z0-9_]*(python|gtest)[A-Za-z0-9_]*:' >&2; then
  echo "FAIL: the configure without tests looked for Python or GoogleTest" >&2
  exit 1
fi
echo "PASS: configure without tests"
