#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu entry, the autostart entry and the software-centre description pass
# the desktop's own validators (skipped, code 77, where they are not installed).
set -euo pipefail

source_dir=$1
build_dir=$2
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || {
    echo "$tool not installed"
    exit 77
  }
done
desktop-file-validate "$source_dir/packaging/desktop/org.kelvoran.Kelvoran.desktop"
appstreamcli validate --no-net "$build_dir/packaging/org.kelvoran.Kelvoran.metainfo.xml"

echo "desktop files: ok"
