#!/bin/sh
# check-script.sh HOST DATA_TOOL SOURCE_DIR WRITABLE SCRIPT [HOST OPTIONS...]
# Runs the host on SCRIPT in a fresh WRITABLE folder and checks what it printed against the
# script's own expectation lines:
#   #> TEXT     TEXT appears in the output, after the text of the previous "#>" line
#   #! TEXT     TEXT appears nowhere in the output
#   #status N   the host ends with status N (0 without the line)
#   #played     the run starts from the new-game save with its tutorial played
#   #save FILE [SED]  the run starts from the save FILE (JSON, under SOURCE_DIR), edited by the
#               sed expression SED when given
#   #options ARGS  more host options (words split at blanks)
# With WARELOFT_GOLDEN=FILE in the environment the whole output must also be FILE's (see
# golden-compare.sh; the resource root is the value of the host option --res). WARELOFT_PLAYED=1
# starts it as "#played" does; WARELOFT_BEFORE=SCRIPT runs SCRIPT first on the same folder.
set -u
host=$1 tool=$2 source=$3 writable=$4 script=$5
shift 5
rm -rf "$writable"
mkdir -p "$writable"
if [ "${WARELOFT_PLAYED:-}" = "1" ] || grep -q '^#played' "$script"; then
  sh "$source/tests/common/played-save.sh" "$source/data/configures/config_default.json" "$tool" "$writable" >/dev/null || exit 1
fi
save=$(sed -n 's/^#save \([^ ]*\).*/\1/p' "$script" | head -n 1)
if [ -n "$save" ]; then
  edit=$(sed -n 's/^#save [^ ]* *//p' "$script" | head -n 1)
  sed "${edit:-}" "$source/$save" > "$writable/save.json" || exit 1
  "$tool" encipher "$writable/save.json" "$writable/qv.t1" >/dev/null || exit 1
fi
out="$writable.out"
if [ -n "${WARELOFT_BEFORE:-}" ]; then
  # shellcheck disable=SC2086 # the options are words
  "$host" --script "$WARELOFT_BEFORE" --writable "$writable" $(sed -n 's/^#options //p' "$WARELOFT_BEFORE") "$@" >"$out" 2>&1 ||
    { echo "check: $WARELOFT_BEFORE, run first, failed:"; cat "$out"; exit 1; }
fi
options=$(sed -n 's/^#options //p' "$script")
# shellcheck disable=SC2086 # the options are words
"$host" --script "$script" --writable "$writable" $options "$@" >"$out" 2>&1
status=$?
golden=0
if [ -n "${WARELOFT_GOLDEN:-}" ]; then
  res=$(printf '%s\n' "$@" | sed -n '/^--res$/{n;p;}' | tail -n 1)
  cp "$out" "$out.raw"
  echo "#status $status" >>"$out.raw"
  sh "$(dirname "$0")/golden-compare.sh" "$out.raw" "$writable" "$res" "$WARELOFT_GOLDEN" "$script" "$source" || golden=1
fi
want=$(sed -n 's/^#status \([0-9]*\).*/\1/p' "$script" | head -n 1)
[ -n "$want" ] || want=0
awk -v status="$status" -v want="$want" '
  FNR == NR {
    if (substr($0, 1, 3) == "#> ") expect[++n] = substr($0, 4)
    else if (substr($0, 1, 3) == "#! ") never[++m] = substr($0, 4)
    next
  }
  { text = text $0 "\n" }
  END {
    bad = 0
    if (status != want) { print "check: the host ended with status " status ", not " want; bad = 1 }
    rest = text
    for (i = 1; i <= n; i++) {
      at = index(rest, expect[i])
      if (at == 0) { print "check: missing (in this order): " expect[i]; bad = 1; break }
      rest = substr(rest, at + length(expect[i]))
    }
    for (i = 1; i <= m; i++)
      if (index(text, never[i]) > 0) { print "check: printed, but must not be: " never[i]; bad = 1 }
    exit bad
  }' "$script" "$out"
result=$?
[ "$golden" -eq 0 ] || result=1
if [ "$result" -ne 0 ]; then
  echo "---- output of $script"
  cat "$out"
fi
exit "$result"
