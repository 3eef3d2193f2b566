# Shared by run.sh and test.sh: install what the build needs from Debian's
# packages (only what is missing), then configure and build.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${DRENNIK_BUILD_DIR:-$ROOT/build}"

# Everything the build, the tests and the program need.
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev fonts-noto-cjk xvfb xauth
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    echo "need root to run: $*" >&2; return 1; fi
}

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$BUILD_DIR"
}

# A short, fixed-seed run of every fuzz target (clang only): catches parser
# crashes on hostile archives early. Longer runs: see fuzz/README.md.
run_fuzzers() {
  if ! command -v clang++ >/dev/null; then
    echo "clang++ not found: fuzz targets skipped"
    return 0
  fi
  local dir="$BUILD_DIR-fuzz"
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DDRENNIK_BUILD_FUZZ=ON -DDRENNIK_BUILD_TESTS=OFF >/dev/null
  cmake --build "$dir" --target fuzz_linkdata_archive fuzz_battlefield_text
  for t in fuzz_linkdata_archive fuzz_battlefield_text; do
    echo "fuzzing $t for a few seconds"
    "$dir/bin/$t" -seed=1 -max_total_time=5 -max_len=65536 -print_final_stats=0 2>&1 | tail -n 2
  done
}
