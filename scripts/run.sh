#!/usr/bin/env bash
# Installs what is missing, builds, and shows the generals of a save. With no
# save given it uses the synthetic demo game (made once under build/).
#   scripts/run.sh [SAVE.DAT]
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages
build
save="${1:-}"
if [ -z "$save" ]; then
  demo="$BUILD_DIR/demo-game"
  [ -f "$demo/save.dat" ] || "$BUILD_DIR/bin/make-demo-game" "$demo"
  save="$demo/save.dat"
fi
exec "$BUILD_DIR/bin/drennik-cli" show 1 --save "$save"
