# The stops every shell test of the program shares; each test sources it
# first.

# The test fails with this text.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The test cannot run on this machine (a tool is missing): status 77, which
# ctest counts as skipped; under CI, where everything must run, it fails.
skip() {
  [ -n "${CI:-}" ] && fail "$*"
  echo "SKIP: $*"
  exit 77
}
