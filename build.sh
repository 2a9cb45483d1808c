#!/usr/bin/env bash
# Dovrel: install what is missing, build, then start the program (run) or run the whole test suite (test).
# Works on Debian 12 as root or as a user with sudo. A second run reuses the build folder.
set -euo pipefail
cd "$(dirname "$0")"

what=${1:-run}
build=${DOVREL_BUILD_DIR:-build}
packages=(g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n libgl-dev zlib1g-dev
  libsqlite3-dev libsqlitecpp-dev libxlsxwriter-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3 python3-openpyxl xvfb xauth)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --parallel "$(nproc)"

case "$what" in
  run)
    exec "$build/dist/Dovrel"
    ;;
  test)
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
    ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
