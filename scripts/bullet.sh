#!/usr/bin/env bash
# Builds the thread-safe Bullet the engine links (cmake/bullet/CMakeLists.txt) from Debian's own source of the
# packaged version, into .deps/bullet/ (or $BULLET_PREFIX): once per clone, shared by every build tree. Quick when
# it is there. apt fetches the source with a private configuration under .deps/apt/, so the system's sources stay
# untouched; it works as root and as a user. Without network or apt it says so and fails; the project then builds
# on the system's libbullet, single-threaded (CMake says which one it took).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
deps="$root/.deps"
prefix="${BULLET_PREFIX:-$deps/bullet}"
jobs="${JOBS:-$(nproc)}"

version="3.24+dfsg"
orig="bullet_${version}.orig.tar.xz"
sha256="43c1edae2024ba18bb5d7bfd3bb2394b066a79151a29789504a2d8efcdc333d7"
# The stamp names the source and the build recipe: a changed recipe rebuilds.
stamp="$version $(cat cmake/bullet/CMakeLists.txt cmake/bullet/*.patch "$0" | sha256sum | cut -c1-16)"
[ "$(cat "$prefix/.stamp" 2>/dev/null)" = "$stamp" ] && exit 0

mkdir -p "$deps"
exec 9>"$deps/bullet.lock"
flock 9  # two build trees configuring at once build it once
[ "$(cat "$prefix/.stamp" 2>/dev/null)" = "$stamp" ] && exit 0

fail() { echo "bullet.sh: $*; the build falls back to the system's libbullet (single-threaded physics)" >&2; exit 1; }
command -v apt-get >/dev/null || fail "apt-get is missing, so Debian's Bullet source cannot be fetched"

src="$deps/src"
if ! echo "$sha256  $src/$orig" | sha256sum -c --status 2>/dev/null; then
  apt="$deps/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$src"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt/sources.list"
  opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User="$(id -un)" -qq)
  echo "bullet.sh: fetching Debian's Bullet $version source"
  apt-get "${opts[@]}" update || fail "apt-get update failed (no network?)"
  (cd "$src" && apt-get "${opts[@]}" source --download-only bullet) || fail "apt-get source bullet failed"
  echo "$sha256  $src/$orig" | sha256sum -c --status || fail "$src/$orig is not the expected $version source"
  rm -rf "$apt"  # the index is 20 MB and the source is kept
fi

work="$deps/bullet-build"
rm -rf "$work"
mkdir -p "$work"
tar -xf "$src/$orig" -C "$work" --strip-components=1 \
  bullet3-3.24/LICENSE.txt bullet3-3.24/src/btBulletCollisionCommon.h bullet3-3.24/src/btBulletDynamicsCommon.h \
  bullet3-3.24/src/LinearMath bullet3-3.24/src/BulletCollision bullet3-3.24/src/BulletDynamics
# Our changes to it, each file saying why.
for p in cmake/bullet/*.patch; do patch -s -p1 -d "$work" <"$p"; done
# -O2, as the distribution builds it.
cmake -S cmake/bullet -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DBULLET_SOURCE="$work" \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build" -j"$jobs"
rm -rf "$prefix"
cmake --install "$work/build" >/dev/null
rm -rf "$work"
echo "$stamp" >"$prefix/.stamp"
echo "bullet.sh: thread-safe Bullet $version in $prefix"
