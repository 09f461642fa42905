#!/bin/sh
# Builds the Debian package with cpack from the build tree, checks its control fields and
# files, lintian's verdict (when lintian is installed), unpacks it into a directory and runs
# the unpacked programs there. Exit 77 means skipped (no dpkg-deb).
set -eu
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/torquill-package-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v dpkg-deb >/dev/null 2>&1 || {
    echo "dpkg-deb is not installed: skipped"
    exit 77
}
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(cat "$work/cpack.log")"
set -- "$work"/out/torquill_*.deb
[ -f "$1" ] || fail "cpack made no torquill_*.deb"
deb=$1

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = torquill ] || fail "package name $(field Package)"
[ "$(field Version)" = "$("$build/bin/torquill-cli" --version | sed -n '1s/^torquill-cli \([^ ]*\) .*/\1/p')" ] ||
    fail "package version $(field Version) is not the programs'"
for dep in libqt6widgets6 libhidapi-hidraw0 libudev1 libc6; do
    field Depends | grep -q "$dep" || fail "no dependency on $dep: $(field Depends)"
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for f in usr/bin/torquill usr/bin/torquill-cli usr/bin/torquill-sim \
    usr/lib/udev/rules.d/70-torquill.rules usr/share/doc/torquill/copyright \
    usr/share/doc/torquill/changelog.gz usr/share/man/man1/torquill.1.gz \
    usr/share/man/man1/torquill-cli.1.gz usr/share/man/man1/torquill-sim.1.gz \
    usr/share/applications/torquill.desktop usr/share/mime/packages/torquill.xml \
    usr/share/metainfo/example.vantrex.torquill.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/torquill.svg \
    usr/share/bash-completion/completions/torquill-cli usr/share/torquill/PID4/5/generic.init; do
    grep -qx "\./$f" "$work/files" || fail "the package lacks /$f"
done
! grep -q '^\./usr/share/mime/mime.cache\|^\./usr/share/applications/mimeinfo.cache' "$work/files" ||
    fail "the package carries the desktop's caches"

if command -v lintian >/dev/null 2>&1; then
    lintian "$deb" >"$work/lintian.log" 2>&1 || true
    ! grep -q '^E:' "$work/lintian.log" || fail "lintian: $(grep '^E:' "$work/lintian.log")"
fi

# Unpacked anywhere, the programs find the data beside their bin/ directory.
dpkg-deb -x "$deb" "$work/root"
: >"$work/empty.ini"
cli="$work/root/usr/bin/torquill-cli"
version=$(env -u TORQUILL_APP_DIR "$cli" --version) || fail "unpacked torquill-cli --version failed"
printf '%s\n' "$version" | grep -Eq "^torquill-cli $(field Version) \(build [0-9a-z.-]+\)$" ||
    fail "unpacked torquill-cli --version says $version"
listing=$(env -u TORQUILL_APP_DIR "$cli" def listing --settings "$work/empty.ini") ||
    fail "unpacked torquill-cli def listing failed"
[ "$listing" = "$(env -u TORQUILL_APP_DIR "$build/bin/torquill-cli" def listing --settings "$work/empty.ini" |
    sed "s|$build/bin/|$work/root/usr/share/torquill/|g")" ] ||
    fail "the unpacked listing differs from the build tree's"
env -u TORQUILL_APP_DIR -u DISPLAY "$work/root/usr/bin/torquill" --version >/dev/null ||
    fail "unpacked torquill --version failed"
echo "ok: $(basename "$deb")"
