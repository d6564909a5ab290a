#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An installed tree works where it is put: install into a temporary prefix,
# move the prefix, run both programs against the simulated keyboard, then take
# the data folder away and expect a non-zero exit naming the missing file.
set -euo pipefail

build_dir=$1
work=$(mktemp -d)
trap 'kill "${gui_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build_dir" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
prefix=$work/moved

export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The command-line tool names the effect from its language file.
out=$("$prefix/bin/kelvoranctl" --simulate="$work/kb.state" lighting)
grep -q '^effect: 1 (Rainbow Wave)' <<<"$out" || fail "kelvoranctl output: $out"

# The tray program starts and keeps running until told to end.
"$prefix/bin/kelvoran" --simulate="$work/kb.state" 2>"$work/gui.err" &
gui_pid=$!
sleep 3
kill -0 "$gui_pid" 2>/dev/null || fail "kelvoran ended at once: $(cat "$work/gui.err")"
"$prefix/bin/kelvoran" /Kill
for _ in $(seq 50); do
  kill -0 "$gui_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$gui_pid" 2>/dev/null; then fail "kelvoran did not end on /Kill"; fi
wait "$gui_pid" || fail "kelvoran ended with $?"
gui_pid=

# Without the data folder both say which file is missing and exit non-zero.
mv "$prefix/share/kelvoran" "$prefix/share/elsewhere"
expect_missing_data() {
  local program=$1 err code
  shift
  set +e
  err=$("$prefix/bin/$program" "$@" 2>&1 >/dev/null)
  code=$?
  set -e
  ((code != 0)) || fail "$program exited 0 without its data"
  grep -q 'Lang0409.ini' <<<"$err" || fail "$program did not name the file: $err"
  grep -q "$prefix/share/kelvoran" <<<"$err" || fail "$program did not say where it looked: $err"
}
expect_missing_data kelvoranctl --simulate="$work/kb.state" lighting
expect_missing_data kelvoran --simulate="$work/kb.state"
echo "installed tree: ok"
