#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with ctest.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages
build -DDRENNIK_BUILD_TESTS=ON
run_fuzzers
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
