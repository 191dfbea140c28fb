# The Windows commands of lorvane.sh (sourced by it; uses its ROOT, JOBS,
# log, as_root, cmd_setup and configure_and_build):
#
#   setup --windows   the cross compiler, Wine, and the dependencies built
#                     once from Debian's sources into a cache outside the clone
#   build --windows   the Windows DLLs and lorvane-say.exe, staged in
#                     build-win/stage with the tone voices
#   test --windows    the suite under Wine, with one wineserver for the run

WIN_BUILD_DIR="$ROOT/build-win"
WIN_DEPS_DIR=${LORVANE_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/lorvane/windows-deps}
# Each build folder keeps its own Wine prefix: the settings-store tests write
# the prefix's registry, and nothing should leak from one clone to another.
WIN_PREFIX="$WIN_BUILD_DIR/wine-prefix"
WIN_TOOLCHAIN="$ROOT/cmake/toolchains/mingw-w64-x86_64.cmake"

WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64
  dpkg-dev autoconf automake libtool
)

# apt-get source needs a deb-src line for the running release; one of our
# own is added beside the system's sources when none is there.
DEB_SRC_LIST=/etc/apt/sources.list.d/lorvane-deb-src.sources

ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  log "adding the Debian source packages of $codename to apt's sources"
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' "Suites: $codename" \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    as_root tee "$DEB_SRC_LIST" >/dev/null
  as_root apt-get update -qq
}

cmd_setup_windows() {
  install_packages "${PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
  ensure_deb_src
  "$ROOT/tools/windows/build-deps.sh" "$WIN_DEPS_DIR"
}

cmd_build_windows() {
  cmd_setup_windows
  cmake -S "$ROOT" -B "$WIN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DLORVANE_WINDOWS_DEPS="$WIN_DEPS_DIR" >/dev/null
  # Test discovery runs the test programs under Wine while building.
  with_wineserver cmake --build "$WIN_BUILD_DIR" -j "$JOBS"
}

# Runs "$@" with Wine quiet and one wineserver kept alive for the whole run:
# without it every test process starts and stops a server of its own, which
# costs seconds each.
with_wineserver() {
  export WINEDEBUG=-all WINEPREFIX="$WIN_PREFIX" WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WIN_PREFIX"
  if [ ! -f "$WIN_PREFIX/system.reg" ]; then
    log "creating the Wine prefix $WIN_PREFIX"
    # The server that wineboot starts is ended, so the prefix's registry is
    # written out and the persistent server below is the only one.
    wineboot --init >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  # The server outlives this command's output: it must not hold a pipe of
  # the caller's open (a `| tee` would wait for it).
  wineserver -p </dev/null >/dev/null 2>&1
  local status=0
  "$@" || status=$?
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  return "$status"
}

cmd_test_windows() {
  cmd_build_windows
  log "running the test suite under Wine"
  with_wineserver ctest --test-dir "$WIN_BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300
}
