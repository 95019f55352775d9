#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), lists its content and
# checks it: the expected files and nothing under /etc, the dependencies,
# desktop-file-validate, appstreamcli, lintian without error, and the programs
# of the package unpacked into a temporary folder: selectsql-batch --help, a
# selection on a demo database made there, SelectSQL started on the offscreen
# platform showing its main window and ending normally, and the manual pages
# rendered by man. An existing package may be given instead of building one:
#   scripts/check-package.sh [PACKAGE.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

if [ $# -gt 0 ]; then
    DEB="$(realpath "$1")"
else
    DEB="$(bash scripts/package.sh | tail -n 1)"
fi
APP_ID=org.selectsql.SelectSQL
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
    echo "check-package: FAILED: $*" >&2
    failures=$((failures + 1))
}
step() { echo "== $*"; }

step "content of $(basename "$DEB")"
dpkg-deb --info "$DEB"
dpkg-deb --contents "$DEB"
dpkg-deb --contents "$DEB" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | sort >"$WORK/files"

step "expected files"
for f in /usr/bin/SelectSQL /usr/bin/selectsql-batch \
    /usr/share/applications/$APP_ID.desktop /usr/share/metainfo/$APP_ID.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/$APP_ID.svg \
    /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/$APP_ID.png \
    /usr/share/man/man1/SelectSQL.1.gz /usr/share/man/man1/selectsql-batch.1.gz \
    /usr/share/doc/selectsql/copyright /usr/share/doc/selectsql/changelog.gz \
    /usr/share/doc/selectsql/examples/Mirvane.ini; do
    grep -qxF "$f" "$WORK/files" || fail "missing $f"
done
if grep -q '^/etc' "$WORK/files"; then fail "files under /etc: $(grep '^/etc' "$WORK/files" | tr '\n' ' ')"; fi
if grep -i 'mirvane\.ini$' "$WORK/files" | grep -vqx /usr/share/doc/selectsql/examples/Mirvane.ini; then
    fail "a settings file outside the documentation"
fi
depends="$(dpkg-deb --field "$DEB" Depends)"
for p in libfbclient2 firebird3.0-server-core libqt6widgets6; do
    [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p: $depends"
done

ROOTFS="$WORK/root"
dpkg-deb -x "$DEB" "$ROOTFS"

step "desktop-file-validate"
desktop-file-validate "$ROOTFS/usr/share/applications/$APP_ID.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=Office;Database;' "$ROOTFS/usr/share/applications/$APP_ID.desktop" || fail "desktop categories"

step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$ROOTFS/usr/share/metainfo/$APP_ID.metainfo.xml" || fail "appstreamcli validate"

step "lintian"
# Root gets a notice from lintian; the tags are what matter.
lintian_status=0
lintian --fail-on error --display-level '>=info' --tag-display-limit 0 "$DEB" >"$WORK/lintian" 2>&1 ||
    lintian_status=$?
grep -v 'running with root privileges' "$WORK/lintian" || true
[ "$lintian_status" = 0 ] || fail "lintian ended with status $lintian_status"
if grep -q '^E:' "$WORK/lintian"; then fail "lintian errors"; fi

step "programs of the unpacked package"
BIN="$ROOTFS/usr/bin"
# Everything the programs write stays in the temporary folder.
export XDG_CONFIG_HOME="$WORK/config" MIRVANE_MACHINE_REGISTRY="$WORK/machine.reg" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"

if "$BIN/selectsql-batch" --help >"$WORK/help"; then
    grep -q '^Usage : selectsql-batch' "$WORK/help" || fail "selectsql-batch --help: $(head -n 1 "$WORK/help")"
else
    fail "selectsql-batch --help ended with status $?"
fi

# The demo database and a Mirvane.ini beside the unpacked programs, where the
# settings search looks first.
bash scripts/demo.sh "$BIN"
count="$("$BIN/selectsql-batch" --query "select count(*) from ELEVE" --csv - | tr -d '\r' | tail -n 1)" ||
    fail "selectsql-batch on the demo database"
[ "$count" = 6 ] || fail "selectsql-batch on the demo database counted '$count' pupils"

PROBE="$WORK/libwindowprobe.so"
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC -shared -O1 -o "$PROBE" dist/check/WindowProbe.cpp $(pkg-config --cflags --libs Qt6Widgets)
status=0
(cd "$WORK" && QT_QPA_PLATFORM=offscreen LD_PRELOAD="$PROBE" timeout 120 "$BIN/SelectSQL") 2>"$WORK/gui.err" ||
    status=$?
cat "$WORK/gui.err"
windows="$(grep '^window-probe: ' "$WORK/gui.err" || true)"
[ "$windows" = 'window-probe: TFormSelectSQL "Selection"' ] ||
    fail "SelectSQL showed other windows than its main window: ${windows:-none}"
[ "$status" = 0 ] || fail "SelectSQL ended with status $status"
grep -q '^\[Options\]' "$BIN/Mirvane.ini" || fail "SelectSQL did not complete its settings file"

step "manual pages"
for page in SelectSQL selectsql-batch; do
    file="$ROOTFS/usr/share/man/man1/$page.1.gz"
    MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" >"$WORK/$page.txt" 2>"$WORK/$page.warnings" ||
        fail "man -l $page"
    if [ -s "$WORK/$page.warnings" ]; then fail "man -l $page: $(cat "$WORK/$page.warnings")"; fi
    grep -q '^EXIT STATUS' "$WORK/$page.txt" || fail "man -l $page: no EXIT STATUS"
    echo "$page(1): $(wc -l <"$WORK/$page.txt") lines"
done

if [ "$failures" -gt 0 ]; then
    echo "check-package: $failures failure(s)" >&2
    exit 1
fi
echo "check-package: $(basename "$DEB") passed"
