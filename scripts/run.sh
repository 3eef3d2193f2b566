#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor.
#   scripts/run.sh               the editor; without a configured game folder it
#                                uses the synthetic demo game (made once under
#                                build/demo-game) and opens its save
#   scripts/run.sh --with-game   also starts the game stand-in on the demo save,
#                                so "Attach to Drennik" (F6) finds a game
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages
build
bin="$BUILD_DIR/bin"
demo="$BUILD_DIR/demo-game"
[ -f "$demo/save.dat" ] || "$bin/make-demo-game" "$demo"

args=()
configured=""
if [ -f "$bin/DrennikEditor.ini" ]; then
  configured=$(sed -n 's/^GamePath=\(..*\)$/\1/p' "$bin/DrennikEditor.ini" | head -n 1)
fi
if [ -z "$configured" ] || [ "$configured" = "$demo/" ]; then
  args+=(--game-folder "$demo/" --open "$demo/save.dat")
fi

if [ "${1:-}" = "--with-game" ]; then
  # The stand-in runs until its standard input ends: give it one that stays
  # open until the editor closes.
  exec 3< <(sleep infinity)
  sleeper=$!
  "$bin/game-standin" --save "$demo/save.dat" <&3 >/dev/null &
  standin=$!
  trap 'kill "$standin" "$sleeper" 2>/dev/null || true' EXIT INT TERM
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: starting the editor under xvfb-run" >&2
  xvfb-run -a "$bin/DrennikEditor" "${args[@]}"
else
  "$bin/DrennikEditor" "${args[@]}"
fi
