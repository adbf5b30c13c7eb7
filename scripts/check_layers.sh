#!/usr/bin/env bash
# Checks that no include of the library proper runs upward: a file in one of the folders below
# may include headers of its own folder or of folders earlier in this order, never of a later
# one nor of a sibling on the same rank (imaging/metafile and imaging/gdiplus):
#   platform (with platform/gdiplus) < codecs < engine < imaging/raster
#     < imaging/metafile, imaging/gdiplus < imaging < firstpass < library
# An include "folder/..." naming a folder outside the library proper counts as upward too.
# Prints each offending line as file:line: include and fails when there is one.
# Usage: check_layers.sh [source root] (default: the repository holding this script).
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

declare -A rank=(
  [platform]=0 [codecs]=1 [engine]=2 [imaging/raster]=3
  [imaging/metafile]=4 [imaging/gdiplus]=4 [imaging]=5 [firstpass]=6 [library]=7)

# Sets `folder` to the library folder a path lies in (the deepest one that holds it), or "".
folder_of() {
  local dir=$1
  folder=""
  while [ -n "$dir" ]; do
    if [ -n "${rank[$dir]+set}" ]; then folder=$dir; return; fi
    case $dir in */*) dir=${dir%/*} ;; *) dir="" ;; esac
  done
}

offences=0
while IFS= read -r -d '' file; do
  folder_of "${file%/*}"
  from=$folder
  while IFS=: read -r line included; do
    folder_of "${included%/*}"
    to=$folder
    if [ "$to" = "$from" ]; then continue; fi
    if [ -n "$to" ] && [ "${rank[$to]}" -lt "${rank[$from]}" ]; then continue; fi
    echo "$file:$line: #include \"$included\" (${from} may not include ${to:-${included%/*}})"
    offences=$((offences + 1))
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$file" |
           sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find platform codecs engine imaging firstpass library -type f \
           \( -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name '*.in' \) -print0 2>/dev/null | sort -z)

if [ "$offences" -gt 0 ]; then
  echo "$offences include(s) run upward or across the layers"
  exit 1
fi
echo "layers: no include runs upward"
