#!/usr/bin/env bash
# Builds the Debian package from a built tree and puts it through Debian's own checks: lintian on the package,
# desktop-file-validate on its desktop entry and appstreamcli on its AppStream metainfo. Any error or warning
# fails the test (informational and pedantic notes do not).
#   package_check.sh BUILD_DIR
set -uo pipefail
build=$1
out=$build/tests/packaging/package
rm -rf "$out"
mkdir -p "$out"
failed=0

echo "== cpack"
if ! (cd "$build" && cpack --config CPackConfig.cmake -B "$out" >"$out/cpack.log" 2>&1); then
  cat "$out/cpack.log"
  exit 1
fi
debs=("$out"/dovrel_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "expected one package in $out, found: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}
echo "$deb"

echo "== lintian"
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (package lintian)"
  exit 1
fi
lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1
status=$?
cat "$out/lintian.log"
if [ $status -ne 0 ] || grep -q '^[EW]: ' "$out/lintian.log"; then
  echo "lintian: errors or warnings (exit $status)"
  failed=1
fi

root=$out/root
dpkg-deb -x "$deb" "$root"

echo "== desktop-file-validate"
entries=("$root"/usr/share/applications/*.desktop)
if [ ! -f "${entries[0]}" ]; then
  echo "no desktop entry in the package"
  failed=1
elif ! desktop-file-validate "${entries[@]}" >"$out/desktop.log" 2>&1 || grep -qiE 'error:|warning:' "$out/desktop.log"; then
  cat "$out/desktop.log"
  echo "desktop-file-validate: errors or warnings"
  failed=1
else
  cat "$out/desktop.log"
fi

echo "== appstreamcli"
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if ! command -v appstreamcli >/dev/null; then
  echo "appstreamcli is not installed: skipped"
elif [ ! -f "${metainfo[0]}" ]; then
  echo "no AppStream metainfo in the package"
  failed=1
elif ! appstreamcli validate --no-net --no-color "${metainfo[@]}"; then
  echo "appstreamcli: errors or warnings"
  failed=1
fi

exit $failed
