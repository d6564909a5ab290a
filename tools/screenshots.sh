#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the README screenshots from the default skin a build has drawn:
# each skinned window through kelvoran-skinview, outside its outline
# transparent, into docs/screenshots/; then the real program against the
# simulated keyboard, as `./dev run -- --simulate` shows it, under Xvfb.
# Usage: tools/screenshots.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: tools/screenshots.sh BUILD_DIR}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$build" && pwd)
view=$build/bin/kelvoran-skinview
skins=$build/bin/Skins
out=$root/docs/screenshots

[[ -x $view && -f $skins/Main.ini ]] || {
  echo "screenshots: build first (no $view or $skins/Main.ini)" >&2
  exit 1
}
mkdir -p "$out"

# Xvfb starts with the pointer in the middle of the screen, over a key of a
# centred window, which then shows hovered: the pointer goes to the corner
# first (Xlib through Python; left where it is without them). The server
# runs with -noreset: it would put the pointer back when the mover leaves.
pointer_away='import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                           ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if d:
    x.XWarpPointer(d, 0, x.XDefaultRootWindow(d), 0, 0, 0, 0, 0, 0)
    x.XSync(d, 0)
    x.XCloseDisplay(d)'

# A real X server when there is one to start, so the windows take the same
# path as on a desktop; the offscreen platform otherwise.
under_x() {
  local program=$1
  shift
  if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1400x900x24 -noreset" bash -c '
      python3 -c "$1" >/dev/null 2>&1 || echo "screenshots: pointer not moved" >&2
      shift
      exec "$@"' _ "$pointer_away" "$program" -platform xcb "$@"
  else
    QT_QPA_PLATFORM=offscreen "$program" "$@"
  fi
}
shoot() { under_x "$view" "$@"; }

shoot "$skins/Main.ini" --demo --grab "$out/main.png"
shoot "$skins/Main.ini" --lit --grab "$out/main-lighting.png"
shoot "$skins/Composite.ini" --page macro --grab "$out/key-editor.png"
shoot "$skins/Composite.ini" --editor --page key --grab "$out/key-editor-single.png"
shoot "$skins/Composite.ini" --editor --page media --grab "$out/key-editor-media.png"
shoot "$skins/Profile.ini" --grab "$out/profiles.png"
shoot "$skins/UpdateDlg.ini" --grab "$out/update.png"

# The real lighting panel, switched on with the per-key effect and a few keys
# painted, against the simulated keyboard; offscreen is enough for it.
shot=$build/bin/kelvoran-lightshot
if [[ -x $shot ]]; then
  QT_QPA_PLATFORM=offscreen "$shot" "$out/lighting-panel.png"
  # The key editor's macro page while it records, its storage meter showing.
  under_x "$shot" --macro-recording "$out/key-editor-recording.png"
  # The focus ring on Caps Lock, reached with Tab and the arrow keys.
  under_x "$shot" --focus-ring "$out/focus-ring.png"
  # The real windows a newcomer meets first: the key editor naming its key,
  # the profile manager, the colour-set list open, a message box.
  under_x "$shot" --key-editor "$out/key-editor-esc.png"
  under_x "$shot" --profiles "$out/profile-manager.png"
  under_x "$shot" --colour-sets "$out/colour-sets-open.png"
  under_x "$shot" --message-box "$out/message-box.png"
  # The Changes view with edits not applied yet.
  under_x "$shot" --changes "$out/changes.png"
  # The preview of effect 1 in several colours: eight frames three ticks
  # (150 ms) apart, played in a loop at that pace.
  if command -v convert >/dev/null 2>&1; then
    frames=$(mktemp -d)
    under_x "$shot" --preview 1 8 3 "$frames"
    convert -delay 15 -loop 0 "$frames"/frame-{0..7}.png -layers Optimize "$out/preview.gif"
    rm -rf "$frames"
  else
    echo "screenshots: no convert; preview.gif not made" >&2
  fi
fi

# The running program: a private home so nothing of the user's is read or
# changed; the screen grabbed once the window has opened and cut to it. The
# locale (LANG; the other locale variables left out) picks its language, the
# keyboard layout given to the X server (setxkbmap; XKB_DEFAULT_LAYOUT when
# that cannot) the key legends. SHOT_LAYOUT_DE and SHOT_LAYOUT_JA choose
# other layouts for the German and Japanese pictures.
app=$build/bin/kelvoran
shoot_app() {
  local locale=$1 picture=$2 layout=$3 home title
  home=$(mktemp -d)
  mkdir -m 700 "$home/run"
  title=$(sed -n 's/^MAIN_CAPTION=//p' "$build/bin/Lang0409.ini" | tr -d '\r')
  env -u LC_ALL -u LC_MESSAGES -u XKB_DEFAULT_LAYOUT -u XKB_DEFAULT_VARIANT LANG="$locale" \
    HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run \
    xvfb-run -a -s "-screen 0 1400x900x24 -noreset" bash -c '
      python3 -c "$4" >/dev/null 2>&1 || echo "screenshots: pointer not moved" >&2
      setxkbmap "$5" 2>/dev/null || export XKB_DEFAULT_LAYOUT=$5
      "$1" --simulate -platform xcb 2>/dev/null & pid=$!
      for _ in $(seq 1 100); do
        xwininfo -name "$2" 2>/dev/null | grep -q "IsViewable" && break
        sleep 0.1
      done
      sleep 2  # the keyboard is read and its state shown
      import -window root "$3"
      status=$?
      kill "$pid"
      wait "$pid" 2>/dev/null
      exit $status' _ "$app" "${title:-Kelvoran}" "$home/screen.png" "$pointer_away" "$layout"
  # The screen is black around the window.
  convert "$home/screen.png" -trim +repage "$out/$picture"
  rm -rf "$home"
}
if [[ -x $app ]] && command -v xvfb-run >/dev/null 2>&1 && command -v import >/dev/null 2>&1; then
  shoot_app C.UTF-8 app-simulated.png us
  shoot_app de_DE.UTF-8 app-simulated-de.png "${SHOT_LAYOUT_DE:-de}"
  # Japanese needs a font with its glyphs (fonts-noto-cjk).
  if fc-list :lang=ja 2>/dev/null | grep -q .; then
    shoot_app ja_JP.UTF-8 app-simulated-ja.png "${SHOT_LAYOUT_JA:-jp}"
  else
    echo "screenshots: no Japanese font; app-simulated-ja.png not taken" >&2
  fi
else
  echo "screenshots: no xvfb-run or import; app-simulated.png not taken" >&2
fi

# Smaller files for the repository; the pictures stay lossless.
if command -v convert >/dev/null 2>&1; then
  for f in "$out"/*.png; do
    convert "$f" -strip -define png:compression-level=9 -define png:compression-filter=5 "$f"
  done
fi
ls -l "$out"
