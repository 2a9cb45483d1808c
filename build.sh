#!/usr/bin/env bash
# Dovrel: install what is missing, build, then
#   run      start the program (builds only the program folder, no tests or benchmarks)
#   test     run the whole test suite under a Russian locale, as on a psychologist's desktop
#   package  build the Debian package build/dovrel_<version>_amd64.deb
# Works on Debian 12 as root or as a user with sudo. A second run reuses the build folder.
set -euo pipefail
cd "$(dirname "$0")"

what=${1:-run}
build=${DOVREL_BUILD_DIR:-build}
program_packages=(g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n libgl-dev zlib1g-dev
  libsqlite3-dev libsqlitecpp-dev libpq-dev libxlsxwriter-dev libsodium-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev python3 python3-openpyxl xvfb xauth locales
  poppler-utils python3-pandas r-base-core pspp postgresql lintian desktop-file-utils appstream)
package_packages=(dpkg-dev scdoc)

case "$what" in
  run) packages=("${program_packages[@]}") ;;
  test) packages=("${program_packages[@]}" "${test_packages[@]}" "${package_packages[@]}") ;;
  package) packages=("${program_packages[@]}" "${package_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test|package]" >&2
    exit 2
    ;;
esac

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The suite runs under ru_RU.UTF-8: generate it once (kept in /etc/locale.gen, so later locale-gen runs keep it).
if [ "$what" = test ] && ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  if ! grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    if grep -qx '# *ru_RU.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
      $sudo sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)$/\1/' /etc/locale.gen
    else
      echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    fi
  fi
  $sudo locale-gen
fi

# Tests and benchmarks are configured only for the suite, so that the program's first start needs nothing else.
tests=OFF
[ "$what" = test ] && tests=ON
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVREL_TESTS=$tests -DDOVREL_BENCHMARKS=$tests
elif [ "$tests" = ON ] && ! grep -q '^DOVREL_TESTS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake "$build" -DDOVREL_TESTS=ON -DDOVREL_BENCHMARKS=ON
fi

case "$what" in
  run)
    cmake --build "$build" --parallel "$(nproc)" --target dovrel_program
    exec "$build/dist/Dovrel"
    ;;
  test)
    cmake --build "$build" --parallel "$(nproc)"
    LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen \
      ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
    ;;
  package)
    cmake --build "$build" --parallel "$(nproc)" --target dovrel_program dovrel_icons dovrel_docs
    (cd "$build" && cpack)
    ;;
esac
