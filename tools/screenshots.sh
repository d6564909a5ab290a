#!/usr/bin/env bash
# Renders the README screenshots from the default skin a build has drawn:
# each skinned window through kelvoran-skinview, outside its outline
# transparent, into docs/screenshots/. Usage: tools/screenshots.sh BUILD_DIR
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

# A real X server when there is one to start, so the windows take the same
# path as on a desktop; the offscreen platform otherwise.
shoot() {
  if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1400x900x24" "$view" -platform xcb "$@"
  else
    QT_QPA_PLATFORM=offscreen "$view" "$@"
  fi
}

shoot "$skins/Main.ini" --demo --grab "$out/main.png"
shoot "$skins/Main.ini" --lit --grab "$out/main-lighting.png"
shoot "$skins/Composite.ini" --page macro --grab "$out/key-editor.png"
shoot "$skins/Profile.ini" --grab "$out/profiles.png"
shoot "$skins/UpdateDlg.ini" --grab "$out/update.png"

# Smaller files for the repository; the pictures stay lossless.
if command -v convert >/dev/null 2>&1; then
  for f in "$out"/*.png; do
    convert "$f" -strip -define png:compression-level=9 -define png:compression-filter=5 "$f"
  done
fi
ls -l "$out"
