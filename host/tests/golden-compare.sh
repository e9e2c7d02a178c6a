#!/bin/sh
# golden-compare.sh RAW WRITABLE RES EXPECTED NAME [SOURCE]
# Compares a host run's whole output RAW (its status line appended) with the file EXPECTED, the
# writable folder, the resource root and the source tree written as $WRITABLE, $RES and $SOURCE.
# With WARELOFT_GOLDEN_UPDATE=1 in the environment it writes EXPECTED instead. NAME says which run
# it was.
set -u
raw=$1 writable=$2 res=$3 expected=$4 name=$5 source=${6:-}
out="$raw.golden"
# The folders by name, not by pattern: a path may hold characters a pattern would read.
# The build's folders may lie inside the source tree: they are swapped first.
awk -v w="$writable" -v r="$res" -v s="$source" '
  function swap(line, from, to,   at, done) {
    done = ""
    while ((at = index(line, from)) > 0) {
      done = done substr(line, 1, at - 1) to
      line = substr(line, at + length(from))
    }
    return done line
  }
  {
    line = swap(swap($0, w, "$WRITABLE"), r, "$RES")
    print s == "" ? line : swap(line, s, "$SOURCE")
  }' "$raw" >"$out"
if [ "${WARELOFT_GOLDEN_UPDATE:-}" = "1" ]; then
  mkdir -p "$(dirname "$expected")"
  cp "$out" "$expected"
  echo "golden: wrote $expected"
  exit 0
fi
if ! cmp -s "$expected" "$out"; then
  echo "golden: the output of $name differs from $expected (scripts/golden --update writes it anew):"
  diff -u "$expected" "$out" | head -n 80
  exit 1
fi
echo "golden: $name printed $expected"
