#!/usr/bin/env bash
# The one entry script of the project.
#
#   ./lorvane.sh setup        install every package the build needs (idempotent)
#   ./lorvane.sh build        configure, build and stage into build/stage
#   ./lorvane.sh setup|build|test --windows
#                             the same for the 64-bit Windows DLLs: MinGW-w64,
#                             Wine and the dependencies (built once into
#                             ~/.cache/lorvane/windows-deps), staged into
#                             build-win/stage, tested under Wine
#   ./lorvane.sh test         setup, build, run the suite, then run it again
#                             under AddressSanitizer + UndefinedBehaviorSanitizer,
#                             built the second time with clang, then run the
#                             race-free suites under ThreadSanitizer, the stress
#                             host under both sanitizers and every fuzz target
#   ./lorvane.sh say TEXT     speak TEXT with the first installed voice (options of
#                             build/bin/lorvane-say --help go before TEXT)
#   ./lorvane.sh install-speechd
#                             build, then make the Lorvane voices available to
#                             speech-dispatcher (and so to Orca) for this user
#   ./lorvane.sh tsan [REGEX] build under ThreadSanitizer and run the suite (or
#                             the tests whose names match REGEX)
#   ./lorvane.sh bench        build and run the benchmarks
#   ./lorvane.sh stress [SECONDS] [asan|tsan]
#                             run the stress host for SECONDS (default 300)
#                             under AddressSanitizer (default) or ThreadSanitizer
#   ./lorvane.sh fuzz [TARGET] [SECONDS]
#                             build the libFuzzer targets of tests/fuzz (clang)
#                             and run TARGET, or every target, for SECONDS each
#                             (default 60) from its checked-in corpus; new
#                             inputs go to build/fuzz/corpus, or into the
#                             checked-in corpus with LORVANE_FUZZ_KEEP=1
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD_DIR="$ROOT/build"
SANITIZE_DIR="$ROOT/build/sanitize"
TSAN_DIR="$ROOT/build/tsan"
STAGE_DIR="$BUILD_DIR/stage"
JOBS=${LORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The test folders whose threads run free of data races under
# ThreadSanitizer; `test` holds them to it on every run.
TSAN_SUITES="platform|runtime|nxapi|nxplay|nxeffect|modules|lorvane|charset|e2e|speechd"

# Everything the project builds against or runs with, including what later
# parts of the system need, so that a fresh machine is complete after setup.
# sox is for the bench only: the effect presets are timed beside it.
# speech-dispatcher and libspeechd-dev run the output module's tests against
# the real server and client library.
PACKAGES=(
  cmake ninja-build g++ gcc pkg-config ccache clang libclang-rt-dev
  libspdlog-dev libfmt-dev nlohmann-json3-dev
  libpcre3-dev libspeexdsp-dev libasound2-dev libexpat1-dev libsndfile1-dev
  libespeak-ng-dev espeak-ng-data
  libgtest-dev libgmock-dev libbenchmark-dev
  sox
  speech-dispatcher libspeechd-dev
)

log() { printf 'lorvane: %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs those of the named packages that are missing.
install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  local apt_log
  apt_log=$(mktemp)
  if ! { as_root apt-get update -qq &&
         as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
           --no-install-recommends "${missing[@]}"; } >"$apt_log" 2>&1; then
    cat "$apt_log" >&2
    rm -f "$apt_log"
    log "package installation failed"
    return 1
  fi
  rm -f "$apt_log"
}

cmd_setup() {
  install_packages "${PACKAGES[@]}"
}

configure_and_build() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

cmd_build() {
  configure_and_build "$BUILD_DIR"
}

# A build folder configured for another compiler cannot be switched in
# place: CMake keeps the compiler in its cache.
forget_other_compiler() {
  local dir=$1 compiler=$2
  local cache="$dir/CMakeCache.txt"
  [ -f "$cache" ] || return 0
  grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*/$compiler\$" "$cache" && return 0
  grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$compiler\$" "$cache" && return 0
  log "reconfiguring $dir for $compiler"
  rm -rf "$cache" "$dir/CMakeFiles"
}

run_suite() {
  local dir=$1
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 300
}

cmd_test() {
  cmd_setup
  cmd_build
  log "running the test suite"
  run_suite "$BUILD_DIR"
  # The second pass is built with clang: besides the sanitizers, it checks
  # that nothing leans on what only GCC does.
  log "running the test suite under AddressSanitizer and UndefinedBehaviorSanitizer (clang)"
  forget_other_compiler "$SANITIZE_DIR" clang++
  CC=clang CXX=clang++ \
    configure_and_build "$SANITIZE_DIR" -DLORVANE_SANITIZE=ON -DLORVANE_BUILD_BENCH=OFF
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    run_suite "$SANITIZE_DIR"
  run_stress "$SANITIZE_DIR" "$STRESS_CI_SECONDS"
  log "running the ${TSAN_SUITES//|/, } suites under ThreadSanitizer"
  run_tsan -L "^($TSAN_SUITES)\$"
  run_stress "$TSAN_DIR" "$STRESS_CI_SECONDS"
  run_fuzzers "" "$CI_FUZZ_SECONDS"
}

# Builds the ThreadSanitizer tree and runs ctest there with the given
# selection; any report fails its test.
run_tsan() {
  configure_and_build "$TSAN_DIR" -DLORVANE_TSAN=ON -DLORVANE_BUILD_BENCH=OFF
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
    ctest --test-dir "$TSAN_DIR" --output-on-failure -j "$JOBS" --timeout 600 "$@"
}

cmd_tsan() {
  cmd_setup
  log "running the test suite under ThreadSanitizer"
  local filter=()
  [ $# -gt 0 ] && filter=(-R "$1")
  run_tsan "${filter[@]}"
}

# The stress host (tests/stress): the staged plug-in, tone and espeak
# voices, under random calls from several host threads. A sanitizer report,
# a broken promise of the index callback or a hung call fails it.
STRESS_CI_SECONDS=30

run_stress() {
  local dir=$1 seconds=$2
  log "running the stress host for $seconds s ($(basename "$dir") build)"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
    "$dir/bin/lorvane_stress" --seconds "$seconds" --espeak
}

cmd_stress() {
  local seconds=${1:-300} sanitizer=${2:-asan}
  cmd_setup
  case "$sanitizer" in
    asan)
      forget_other_compiler "$SANITIZE_DIR" clang++
      CC=clang CXX=clang++ \
        configure_and_build "$SANITIZE_DIR" -DLORVANE_SANITIZE=ON -DLORVANE_BUILD_BENCH=OFF
      run_stress "$SANITIZE_DIR" "$seconds"
      ;;
    tsan)
      configure_and_build "$TSAN_DIR" -DLORVANE_TSAN=ON -DLORVANE_BUILD_BENCH=OFF
      run_stress "$TSAN_DIR" "$seconds"
      ;;
    *)
      log "usage: ./lorvane.sh stress [SECONDS] [asan|tsan]"
      return 1
      ;;
  esac
}

TEST_STAGE_DIR="$BUILD_DIR/test-stage"

has_voices() {
  local dir
  for dir in "$1"/KSN_Lorvane_*/; do
    [ -f "$dir/voice_info.json" ] && return 0
  done
  return 1
}

# Speaks with the voices of build/stage; while none is staged there, with
# the deterministic test voices of build/test-stage.
cmd_say() {
  if [ $# -eq 0 ]; then
    log "usage: ./lorvane.sh say [lorvane-say options] TEXT"
    return 1
  fi
  local host="$BUILD_DIR/bin/lorvane-say"
  if [ ! -x "$host" ]; then
    cmd_setup
    cmd_build
  fi
  local stage="$STAGE_DIR"
  if ! has_voices "$stage"; then
    stage="$TEST_STAGE_DIR"
    log "no voice is staged in build/stage yet; speaking with the test voices of build/test-stage"
  fi
  if ! has_voices "$stage"; then
    log "no voice is installed (no KSN_Lorvane_<voice>/voice_info.json under $stage)"
    return 2
  fi
  local status=0
  "$host" --plugin "$stage/KSN_Lorvane/bin/libKSN_Lorvane.so" --voices "$stage" "$@" || status=$?
  # 3: no sound device could be opened. Speak the same way into a WAV file,
  # so the marks are still printed as they are reached.
  if [ "$status" -eq 3 ] && [ -z "${LORVANE_AUDIO_DEVICE:-}" ]; then
    local wav="$BUILD_DIR/say.wav"
    log "no sound device could be opened; writing the speech to $wav instead"
    LORVANE_AUDIO_DEVICE="wav:$wav,fast" \
      "$host" --plugin "$stage/KSN_Lorvane/bin/libKSN_Lorvane.so" --voices "$stage" "$@" || return $?
    log "wrote $wav ($(wav_seconds "$wav") s of audio)"
    return 0
  fi
  return "$status"
}

# Length in seconds of a PCM WAV file with the usual 44-byte header.
wav_seconds() {
  local byte_rate size
  byte_rate=$(od -An -t u4 -j 28 -N 4 "$1" | tr -d ' ')
  size=$(stat -c %s "$1")
  awk -v size="$size" -v rate="$byte_rate" 'BEGIN { printf "%.2f", (rate > 0 ? (size - 44) / rate : 0) }'
}

cmd_bench() {
  cmd_build
  local bench
  for bench in "$BUILD_DIR"/bin/bench_*; do
    [ -x "$bench" ] || continue
    log "$(basename "$bench")"
    "$bench"
  done
}

FUZZ_DIR="$BUILD_DIR/fuzz"
FUZZ_SOURCE="$ROOT/tests/fuzz"
# How long CI runs each fuzz target after replaying its corpus.
CI_FUZZ_SECONDS=20

build_fuzzers() {
  forget_other_compiler "$FUZZ_DIR" clang++
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLORVANE_SANITIZE=ON -DLORVANE_FUZZ=ON -DLORVANE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$FUZZ_DIR" -j "$JOBS" --target lorvane_fuzzers
}

# Every target has a folder of seeds under tests/fuzz/corpus.
fuzz_target_names() {
  local dir
  for dir in "$FUZZ_SOURCE"/corpus/*/; do basename "$dir"; done
}

# Flags of single targets. The plug-in's own threads allocate while an input
# of `speak` runs, so libFuzzer would stop them for a leak check after every
# input; LeakSanitizer's tracer does not survive that here.
fuzz_target_flags() {
  case $1 in
    speak) echo -detect_leaks=0 ;;
  esac
}

# Runs one target: its checked-in corpus first (an input that ever found a
# fault fails the run again), then new inputs for $2 seconds. A fault leaves
# the input in build/fuzz/artifacts.
run_fuzzer() {
  local target=$1 seconds=$2
  local binary="$FUZZ_DIR/bin/fuzz_$target"
  [ -x "$binary" ] || { log "no fuzz target $target"; return 1; }
  local seeds="$FUZZ_SOURCE/corpus/$target"
  local found="$FUZZ_DIR/corpus/$target"
  [ "${LORVANE_FUZZ_KEEP:-0}" = 1 ] && found="$seeds"
  local flags=()
  read -r -a flags <<<"$(fuzz_target_flags "$target")"
  [ -f "$FUZZ_SOURCE/dict/$target.dict" ] && flags+=("-dict=$FUZZ_SOURCE/dict/$target.dict")
  mkdir -p "$found" "$FUZZ_DIR/artifacts" "$FUZZ_DIR/logs"
  local run_log="$FUZZ_DIR/logs/$target.log"
  log "fuzzing $target for $seconds s"
  if ! ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
       UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
       "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
         -artifact_prefix="$FUZZ_DIR/artifacts/$target-" "${flags[@]}" "$found" "$seeds" \
         >"$run_log" 2>&1; then
    tail -n 60 "$run_log" >&2
    log "fuzz target $target found a fault (log $run_log)"
    return 1
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' "$run_log" | sed 's/^/  /' >&2 || true
}

# $1: one target, or empty for all; $2: seconds each.
run_fuzzers() {
  local only=$1 seconds=$2 target failed=0
  log "building the fuzz targets"
  build_fuzzers
  for target in $(fuzz_target_names); do
    [ -z "$only" ] || [ "$only" = "$target" ] || continue
    run_fuzzer "$target" "$seconds" || failed=1
  done
  return "$failed"
}

cmd_fuzz() {
  cmd_setup
  local target=${1:-} seconds=${2:-60}
  if [ -n "$target" ] && [ ! -d "$FUZZ_SOURCE/corpus/$target" ]; then
    log "unknown fuzz target $target (targets: $(fuzz_target_names | tr '\n' ' '))"
    return 1
  fi
  run_fuzzers "$target" "$seconds"
}

# Makes sd_lorvane, the speech-dispatcher output module, available to the
# current user's speech-dispatcher, changing nothing the user has set:
#  - the module goes into the user's module folder, where the server finds
#    it beside the system's modules (a link to build/bin/sd_lorvane, so a
#    rebuild is picked up);
#  - lorvane.conf goes into the user's module configuration folder, unless
#    one is there already;
#  - only when the user's speechd.conf names its modules itself (AddModule
#    lines: the server then looks for no other) is a line for ours added.
#    Adding one to a file without any would hide every other module.
# Running it again changes nothing.
cmd_install_speechd() {
  cmd_setup
  cmd_build
  "$ROOT/tools/sd_lorvane/install-speechd.sh" "$BUILD_DIR/bin/sd_lorvane" "$STAGE_DIR/speechd/lorvane.conf"
}

# shellcheck source=tools/windows/commands.sh
. "$ROOT/tools/windows/commands.sh"

main() {
  local command=${1:-}
  [ $# -gt 0 ] && shift
  case "$command" in
    setup) if [ "${1:-}" = --windows ]; then cmd_setup_windows; else cmd_setup; fi ;;
    build) if [ "${1:-}" = --windows ]; then cmd_build_windows; else cmd_build; fi ;;
    test) if [ "${1:-}" = --windows ]; then cmd_test_windows; else cmd_test; fi ;;
    say) cmd_say "$@" ;;
    tsan) cmd_tsan "$@" ;;
    bench) cmd_bench ;;
    stress) cmd_stress "$@" ;;
    fuzz) cmd_fuzz "$@" ;;
    install-speechd) cmd_install_speechd ;;
    *)
      sed -n '2,32p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      [ -z "$command" ] || return 1
      ;;
  esac
}

main "$@"
