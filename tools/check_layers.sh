#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the layer rule of docs/hacking.md on the sources: a folder includes
# only from itself and the folders below it, and the core (text, device, model,
# lighting) includes no Qt, no JSON and no command-line library. Prints every
# include that breaks the rule and exits 1 when there is one.
set -euo pipefail

src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}

# Each folder and the project folders it may include from (besides itself).
declare -A allowed=(
  [text]=""
  [device]="text"
  [model]="device text"
  [lighting]="model device text"
  [sim]="model device text"
  [exchange]="model lighting device text"
  [udev]="device text"
  [xkb]="model device text"
  [cli]="exchange sim model lighting device text"
  [ui]="exchange sim model lighting device text"
  [app]="ui xkb exchange sim model lighting device text"
)
# Outside libraries only the front ends may use.
core_forbidden='^#include <(Q|q[a-z]|nlohmann/|CLI/)'

failures=0
report() {
  printf '%s\n' "$1"
  failures=$((failures + 1))
}

for folder in "${!allowed[@]}"; do
  [[ -d $src/$folder ]] || continue
  while IFS= read -r -d '' file; do
    while IFS=: read -r line include; do
      target=${include#*\"}
      target=${target%%/*}
      [[ $target == "$folder" ]] && continue
      [[ -d $src/$target ]] || continue # a file of the same folder, not a layer
      if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
        report "${file#"$src"/}:$line: $folder may not include $target: $include"
      fi
    done < <(grep -n '^#include "' "$file" || true)
    case $folder in
      text | device | model | lighting | sim)
        while IFS=: read -r line include; do
          report "${file#"$src"/}:$line: the core includes no outside library: $include"
        done < <(grep -nE "$core_forbidden" "$file" || true)
        ;;
    esac
  done < <(find "$src/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if ((failures > 0)); then
  printf '%d include(s) break the layer rule (docs/hacking.md, "Layers")\n' "$failures"
  exit 1
fi
echo "the layer rule holds"
