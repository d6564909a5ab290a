#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kelvoranctl's bash completion: commands, key names, action words and the
# macro names it reads from the (simulated) keyboard.
set -euo pipefail

build_dir=$1
tool=$build_dir/bin/kelvoranctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compopt() { :; }  # only valid inside a real completion
# shellcheck source=/dev/null
source "$build_dir/man/kelvoranctl.bash"

complete_line() {
  # The words of the line; the last one is being completed.
  COMP_LINE="$tool $*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _kelvoranctl
  printf '%s\n' "${COMPREPLY[@]}"
}

expect() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  grep -qxF -- "$want" <<<"$got" || {
    echo "FAIL: '$*' offers no '$want' but: $got" >&2
    exit 1
  }
}

state=$work/kb.state
"$tool" --simulate="$state" macro add "Two words" "A down 10, A up" >/dev/null
"$tool" --simulate="$state" macro add copy "LCTRL down, C down, C up, LCTRL up" >/dev/null

expect assign ass
expect pending pen
expect diff dif
expect --json --js
expect --no-verify --no
expect CAPS assign CA
expect G9 assign G
expect LCTRL assign CAPS key:LC  # readline keeps the part before ":"
expect wheel-up assign CAPS mouse:w
expect 'Two\ words' --simulate="$state" macro show T
expect copy --simulate="$state" macro delete c
expect 'Two\ words' --simulate="$state" assign CAPS macro:T
expect 2 profile ""
expect matrix1 --simulate sim dump mat
echo "completion: ok"
