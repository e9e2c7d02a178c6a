#!/bin/sh
# scripts-answer-help.sh SOURCE_DIR
# Every script under scripts/ answers --help with its usage on standard output and status 0, and
# does nothing else: no build folder, no package installation, no database.
set -u
source=$1
bad=0
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wareloft-scripts-help.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# Whatever a script would run to do its work fails loudly here instead.
mkdir "$tmp/bin"
for tool in cmake ninja apt-get dpkg-query sudo initdb pg_ctl useradd runuser ctest; do
  printf '#!/bin/sh\necho "ran %s" >&2\nexit 99\n' "$tool" > "$tmp/bin/$tool"
  chmod +x "$tmp/bin/$tool"
done
found=0
for script in "$source"/scripts/*; do
  [ -f "$script" ] && [ -x "$script" ] || continue
  found=$((found + 1))
  name=${script#"$source"/}
  for flag in --help -h; do
    PATH="$tmp/bin:$PATH" "$script" "$flag" >"$tmp/out" 2>"$tmp/err"
    status=$?
    if [ "$status" -ne 0 ]; then echo "$name $flag: status $status, not 0"; bad=1; fi
    if ! head -n 1 "$tmp/out" | grep -q "^usage: $name"; then
      echo "$name $flag: standard output does not start with \"usage: $name\":"; cat "$tmp/out"; bad=1
    fi
    if [ -s "$tmp/err" ]; then echo "$name $flag: printed on standard error:"; cat "$tmp/err"; bad=1; fi
  done
done
[ "$found" -ge 5 ] || { echo "only $found scripts found under $source/scripts"; bad=1; }
[ "$bad" -ne 0 ] || echo "all $found scripts answer --help"
exit "$bad"
