#!/usr/bin/env bash
# Installs what is missing, configures and builds a release build with the
# benchmarks in build-bench/, and runs them on the demo game (offscreen Qt).
# Arguments are passed to every benchmark executable, e.g.
#   scripts/bench.sh --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#   scripts/bench.sh --benchmark_filter=Kind13
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages

BENCH_DIR="$ROOT/build-bench"
cmake -S "$ROOT" -B "$BENCH_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DDRENNIK_BUILD_BENCH=ON -DDRENNIK_BUILD_TESTS=OFF
cmake --build "$BENCH_DIR"

export QT_QPA_PLATFORM=offscreen
"$BENCH_DIR/bin/drennik-bench-core" "$@"
if [ -x "$BENCH_DIR/bin/drennik-bench-ui" ]; then
  "$BENCH_DIR/bin/drennik-bench-ui" "$@"
else
  echo "drennik-bench-ui not built (Qt 6 Widgets missing): UI benchmarks skipped"
fi
