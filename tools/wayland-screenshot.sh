#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/screenshots/wayland-key-editor.png: the real program against the
# simulated keyboard under a headless weston, the key editor opened over the
# main window as a click on Esc opens it. A Wayland client cannot read the
# screen and places none of its windows, so the picture is weston's own
# (weston-screenshooter, which needs --debug) and shows where the compositor
# put the dialog. Skips, with status 0, when weston or Qt's Wayland plugin is
# missing (apt-get install weston qt6-wayland). Not run by CI.
# Usage: tools/wayland-screenshot.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: tools/wayland-screenshot.sh BUILD_DIR}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$build" && pwd)
shot=$build/bin/kelvoran-lightshot
out=$root/docs/screenshots/wayland-key-editor.png

say() { echo "wayland-screenshot: $*" >&2; }

[[ -x $shot ]] || {
  say "build kelvoran-lightshot first (no $shot)"
  exit 1
}
for tool in weston weston-screenshooter; do
  command -v "$tool" >/dev/null 2>&1 || {
    say "no $tool; skipped (apt-get install weston)"
    exit 0
  }
done
if ! compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null; then
  say "no Qt Wayland plugin; skipped (apt-get install qt6-wayland)"
  exit 0
fi

# Everything in one private folder: the compositor's socket, its settings,
# the program's home (nothing of the user's is read or changed).
work=$(mktemp -d)
chmod 700 "$work"
mkdir -m 700 "$work/run" "$work/home"
weston_pid=
shot_pid=
cleanup() {
  local status=$? pid
  for pid in $shot_pid $weston_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# A plain background and no panel, so the picture is the two windows.
cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xff3a4a5a
panel-position=none
locking=false
INI

socket=wayland-kelvoran-shot
export XDG_RUNTIME_DIR=$work/run
weston --backend=headless-backend.so --use-pixman --width=1400 --height=900 \
  --socket="$socket" --config="$work/weston.ini" --debug >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 1 100); do
  [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
  sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/$socket ]] || {
  say "weston did not start:"
  tail -n 5 "$work/weston.log" >&2
  exit 1
}

# The program prints "shown" once the editor is up, then holds both windows.
env -u DISPLAY -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 WAYLAND_DISPLAY=$socket \
  QT_QPA_PLATFORM=wayland HOME=$work/home XDG_CONFIG_HOME=$work/home/config \
  XDG_DATA_HOME=$work/home/data "$shot" --hold-key-editor 30 >"$work/shot.out" 2>"$work/shot.err" &
shot_pid=$!
for _ in $(seq 1 300); do
  grep -q '^shown$' "$work/shot.out" 2>/dev/null && break
  kill -0 "$shot_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^shown$' "$work/shot.out" || {
  say "the key editor did not show:"
  tail -n 5 "$work/shot.err" >&2
  exit 1
}
sleep 2 # both windows drawn and mapped

# weston-screenshooter writes wayland-screenshot-<time>.png into its folder.
(cd "$work" && WAYLAND_DISPLAY=$socket weston-screenshooter) || {
  say "weston-screenshooter failed (weston needs --debug for it)"
  exit 1
}
picture=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
[[ -n $picture ]] || {
  say "weston-screenshooter wrote no picture"
  exit 1
}
mkdir -p "$(dirname "$out")"
if command -v convert >/dev/null 2>&1; then
  # Cut to the windows with a margin of background, smaller for the repository.
  convert "$picture" -trim -bordercolor '#3a4a5a' -border 24 +repage -strip \
    -define png:compression-level=9 "$work/cut.png"
  picture=$work/cut.png
fi
# Beside the old picture first, so an interrupted copy never replaces it.
cp "$picture" "$out.tmp"
mv "$out.tmp" "$out"
echo "$out"
