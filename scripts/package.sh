#!/usr/bin/env bash
# Builds the Debian package selectsql_<version>_<arch>.deb from a clean build
# in build-package/ (or $PACKAGE_BUILD_DIR) and prints its path last.
# The version is the one of dist/debian/changelog; the project version in
# CMakeLists.txt and the newest release of the AppStream metadata must match it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
bash scripts/setup.sh >&2
umask 022

BUILD_DIR="${PACKAGE_BUILD_DIR:-build-package}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
BUILD_DIR="$(realpath -m "$BUILD_DIR")"
# The folder is emptied first: never the checkout itself or a folder holding it.
if [[ "$ROOT/" == "$BUILD_DIR/"* ]]; then
    echo "package.sh: $BUILD_DIR holds the checkout; give another PACKAGE_BUILD_DIR" >&2
    exit 1
fi
PACKAGE=selectsql
VERSION="$(dpkg-parsechangelog -l dist/debian/changelog -S Version)"
ARCH="$(dpkg-architecture -q DEB_HOST_ARCH)"
APP_ID=org.selectsql.SelectSQL

PROJECT_VERSION="$(sed -n 's/^project(SelectSQL VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
if [ "$PROJECT_VERSION" != "$VERSION" ]; then
    echo "package.sh: CMakeLists.txt says version $PROJECT_VERSION, dist/debian/changelog $VERSION" >&2
    exit 1
fi
if ! grep -q "<release version=\"$VERSION\"" "dist/$APP_ID.metainfo.xml"; then
    echo "package.sh: dist/$APP_ID.metainfo.xml has no release $VERSION" >&2
    exit 1
fi

# A clean build with the distribution's hardening flags. The build paths are
# left out of the flags so that the compiler cache serves every checkout.
rm -rf "$BUILD_DIR"
export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S . -B "$BUILD_DIR/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DSELECTSQL_TESTS=OFF -DSELECTSQL_BENCH=OFF >&2
cmake --build "$BUILD_DIR/build" -j"$(nproc)" >&2

# The package tree, laid out as dpkg-shlibdeps and dpkg-gencontrol expect it.
WORK="$BUILD_DIR/work"
STAGE="$WORK/debian/$PACKAGE"
mkdir -p "$WORK/debian"
cp dist/debian/control dist/debian/changelog "$WORK/debian/"
DESTDIR="$STAGE" cmake --install "$BUILD_DIR/build" --strip >&2
strip --remove-section=.comment --remove-section=.note "$STAGE/usr/bin/SelectSQL" "$STAGE/usr/bin/selectsql-batch"

DOC="$STAGE/usr/share/doc/$PACKAGE"
mkdir -p "$DOC"
install -m 0644 dist/debian/copyright "$DOC/copyright"
gzip -9n -c dist/debian/changelog >"$DOC/changelog.gz"
find "$STAGE/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

(
    cd "$WORK"
    mkdir -p "debian/$PACKAGE/DEBIAN"
    dpkg-shlibdeps -Tdebian/substvars "debian/$PACKAGE/usr/bin/SelectSQL" "debian/$PACKAGE/usr/bin/selectsql-batch"
    dpkg-gencontrol -p"$PACKAGE" -P"debian/$PACKAGE" -Tdebian/substvars
) >&2
(
    cd "$STAGE"
    find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums
)
chmod 0644 "$STAGE/DEBIAN/control" "$STAGE/DEBIAN/md5sums"

DEB="$BUILD_DIR/${PACKAGE}_${VERSION}_${ARCH}.deb"
dpkg-deb --root-owner-group -Zxz --build "$STAGE" "$DEB" >&2
echo "$DEB"
