#!/bin/sh
# golden-run.sh HOST RES WRITABLE SCRIPT [--update]
# Runs the host on SCRIPT offline from a new game in a fresh WRITABLE folder, with the options of the
# script's "#options" line, and compares its whole output with the file beside the script named
# like it with ".out" (the writable folder and the resource root written as $WRITABLE and $RES).
# With --update it writes that file instead.
set -u
host=$1 res=$2 writable=$3 script=$4
update=${5:-}
expected=${script%.txt}.out
rm -rf "$writable"
mkdir -p "$writable"
options=$(sed -n 's/^#options //p' "$script")
out="$writable.out"
# shellcheck disable=SC2086 # the options are words
"$host" --script "$script" --writable "$writable" --res "$res" --server none $options >"$out.raw" 2>&1
echo "#status $?" >>"$out.raw"
# The folders by name, not by pattern: a path may hold characters a pattern would read.
awk -v w="$writable" -v r="$res" '
  function swap(line, from, to,   at, done) {
    done = ""
    while ((at = index(line, from)) > 0) {
      done = done substr(line, 1, at - 1) to
      line = substr(line, at + length(from))
    }
    return done line
  }
  { print swap(swap($0, w, "$WRITABLE"), r, "$RES") }' "$out.raw" >"$out"
if [ "$update" = "--update" ]; then
  cp "$out" "$expected"
  echo "golden: wrote $expected"
  exit 0
fi
if ! cmp -s "$expected" "$out"; then
  echo "golden: the output of $script differs from $expected (scripts/golden --update writes it anew):"
  diff -u "$expected" "$out" | head -n 80
  exit 1
fi
echo "golden: $script printed $expected"
