#!/usr/bin/env bash
# The layers link downward only: no library uses a symbol that only a library above it defines
# (an upward call must go through a hook the upper layer installs).
#   check_library_links.sh NM LIB...    (the libraries from the bottom up)
set -euo pipefail
nm=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
libs=("$@")
n=${#libs[@]}
for ((i = 0; i < n; i++)); do
  # Defined anywhere in the library (strong or weak), and its strong definitions alone.
  "$nm" --defined-only "${libs[i]}" 2>/dev/null | awk 'NF == 3 {print $3}' | sort -u > "$tmp/def$i"
  "$nm" --defined-only "${libs[i]}" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ {print $3}' |
    sort -u > "$tmp/strong$i"
  "$nm" --undefined-only "${libs[i]}" 2>/dev/null | awk 'NF >= 2 {print $NF}' | sort -u > "$tmp/undef$i"
done
status=0
for ((i = 0; i < n; i++)); do
  for ((j = 0; j <= i; j++)); do cat "$tmp/def$j"; done | sort -u > "$tmp/below"
  : > "$tmp/above"
  for ((j = i + 1; j < n; j++)); do cat "$tmp/strong$j" >> "$tmp/above"; done
  sort -u -o "$tmp/above" "$tmp/above"
  comm -23 "$tmp/undef$i" "$tmp/below" | comm -12 - "$tmp/above" > "$tmp/up"
  if [ -s "$tmp/up" ]; then
    echo "$(basename "${libs[i]}") uses what only a library above it defines:"
    c++filt < "$tmp/up" | sed 's/^/  /'
    status=1
  fi
done
[ $status = 0 ] && echo "the ${n} libraries link downward only"
exit $status
