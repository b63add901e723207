#!/usr/bin/env bash
# The Debian package as a sysop installs it: cpack makes plebix_VERSION_ARCH.deb from the
# build's install rules, it holds the programs, the screens, the samples, the compressed
# man pages and the copyright and changelog under /usr, depends on the C and C++
# libraries, and lintian reports no error and no warning in it. Without lintian the
# package is still built and its contents checked; the test then says so and is skipped
# (ctest: exit 77), except under CI, where a missing lintian fails it.
#
#     debian_package_test.sh BUILD_DIRECTORY VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! (cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$scratch") >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi
deb="$scratch/plebix_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    ls "$scratch"
    echo "FAIL: no $(basename "$deb")"
    exit 1
fi

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/plebix ./usr/bin/plebix-admin \
    ./usr/share/plebix/screens/SYSOP.MNU ./usr/share/plebix/screens/USER.MNU \
    ./usr/share/plebix/screens/LIST.HDR ./usr/share/plebix/screens/RESULT.HDR \
    ./usr/share/plebix/samples/plebix-door ./usr/share/plebix/samples/logon-status \
    ./usr/share/plebix/samples/plebix-wwiv \
    ./usr/share/man/man1/plebix.1.gz ./usr/share/man/man8/plebix-admin.8.gz \
    ./usr/share/doc/plebix/copyright ./usr/share/doc/plebix/changelog.gz; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
grep -q '^./usr/local/\|^./opt/' <<<"$contents" && fail "the package installs outside /usr"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
    grep -q "$library" <<<"$depends" || fail "Depends ($depends) does not name $library"
done
# The man pages must still read as man pages once compressed.
dpkg-deb -x "$deb" "$scratch/root"
zcat "$scratch/root/usr/share/man/man1/plebix.1.gz" | grep -q '^\.TH PLEBIX 1' || fail "plebix.1.gz is no man page"

if ! command -v lintian >/dev/null; then
    if [ -n "${CI:-}" ]; then
        echo "FAIL: lintian is not installed under CI (scripts/setup package installs it)"
        exit 1
    fi
    echo "SKIPPED: lintian is not installed (scripts/setup package installs it); the package was built and its contents checked, but lintian did not look at it"
    exit $((failures > 0 ? 1 : 77))
fi
# Root runs it in containers; lintian only warns about that on standard error.
report=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
if grep -qE '^[EW]: ' <<<"$report"; then
    echo "$report"
    fail "lintian reports errors or warnings"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: $(basename "$deb"), Depends: $depends; lintian: no error, no warning"
