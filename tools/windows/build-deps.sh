#!/usr/bin/env bash
# Builds the libraries the Windows build links against, once, with the
# MinGW-w64 cross compiler, from Debian's own source packages (Debian ships
# no MinGW builds of them), into a prefix outside the clone:
#
#   tools/windows/build-deps.sh PREFIX
#
# PREFIX gets include/, lib/ (static libraries), lib/pkgconfig and the CMake
# package files, so the project finds them the same way as on Linux. A
# finished prefix holds the stamp file "lorvane-deps.stamp" and is left
# alone; a half-built one is removed and built again.
#
# Needs a deb-src line for the running Debian release and dpkg-dev
# (`./lorvane.sh setup --windows` sees to both).
set -euo pipefail

PREFIX=${1:?usage: build-deps.sh PREFIX}
HOST=x86_64-w64-mingw32
JOBS=${LORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
TOOLCHAIN="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/toolchains/mingw-w64-x86_64.cmake"
export LORVANE_WINDOWS_DEPS="$PREFIX"

# Source packages, in build order. Everything is static, so the staged DLLs
# need nothing beside them but each other.
SOURCES=(pcre3 speexdsp expat libsndfile fmtlib spdlog nlohmann-json3)

log() { printf 'lorvane: %s\n' "$*" >&2; }

[ -f "$PREFIX/lorvane-deps.stamp" ] && exit 0

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lorvane-win-deps.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
rm -rf "$PREFIX"
mkdir -p "$PREFIX"

# Quiet unless it fails: then the whole log of the failing step is shown.
run_logged() {
  local name=$1
  shift
  if ! "$@" >"$WORK/$name.log" 2>&1; then
    tail -n 80 "$WORK/$name.log" >&2
    log "building $name for Windows failed"
    return 1
  fi
}

# Unpacks Debian's source package (with its patches applied) and prints the
# source folder.
fetch_source() {
  local package=$1
  (cd "$WORK" && apt-get source -qq "$package" >"$WORK/fetch-$package.log" 2>&1) || {
    cat "$WORK/fetch-$package.log" >&2
    log "apt-get source $package failed (is there a deb-src line for this release?)"
    return 1
  }
  find "$WORK" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1
}

autotools_build() {
  local name=$1 source=$2
  shift 2
  # Debian's patches touch the autotools inputs; regenerate rather than let
  # make look for the exact automake version the tarball was made with.
  (cd "$source" &&
    run_logged "$name-autoreconf" autoreconf -fi &&
    run_logged "$name-configure" ./configure --host="$HOST" --prefix="$PREFIX" \
      --enable-static --disable-shared "$@" &&
    run_logged "$name-make" make -j "$JOBS" &&
    run_logged "$name-install" make install)
}

cmake_build() {
  local name=$1 source=$2
  shift 2
  run_logged "$name-configure" cmake -S "$source" -B "$WORK/build-$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  run_logged "$name-build" cmake --build "$WORK/build-$name" -j "$JOBS"
  run_logged "$name-install" cmake --install "$WORK/build-$name"
}

build_pcre3() {
  # Only the 8-bit C library: the SDK's lexicon rules use pcre_compile/exec.
  autotools_build pcre3 "$1" --enable-utf8 --enable-unicode-properties \
    --disable-cpp --disable-pcre16 --disable-pcre32 --disable-pcregrep-libz \
    --disable-pcregrep-libbz2 --disable-pcretest-libreadline
}

build_speexdsp() {
  autotools_build speexdsp "$1" --disable-examples
}

build_expat() {
  # Debian's tarball is the whole repository, with the library in expat/.
  # Built with autotools, as Debian builds it: its patches assume the
  # configuration header that configure writes.
  autotools_build expat "$1/expat" --without-docbook --without-examples \
    --without-tests --without-xmlwf
}

build_libsndfile() {
  # WAV and raw PCM are all the writer needs: no external codecs.
  cmake_build libsndfile "$1" -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
}

build_fmtlib() {
  cmake_build fmtlib "$1" -DFMT_DOC=OFF -DFMT_TEST=OFF
}

build_spdlog() {
  cmake_build spdlog "$1" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF \
    -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_BUILD_BENCH=OFF
}

build_nlohmann-json3() {
  cmake_build nlohmann-json3 "$1" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

build_googletest() {
  cmake_build googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF
}

for package in "${SOURCES[@]}"; do
  log "building $package for Windows"
  source_dir=$(fetch_source "$package")
  "build_$package" "$source_dir"
done
log "building googletest for Windows"
build_googletest

# What was built, for whoever wonders which versions a DLL carries.
(cd "$WORK" && ls ./*.dsc) >"$PREFIX/lorvane-deps.stamp"
log "Windows dependencies are in $PREFIX"
