#!/usr/bin/env bash
# Fuzzes one reader of the player's files with libFuzzer.
#
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]   e.g. scripts/fuzz.sh LibP 600
#   scripts/fuzz.sh list                                     the targets (fuzz/<TARGET>Fuzz.cpp)
#
# Builds everything with clang and -fsanitize=fuzzer,address,undefined in build/fuzz (clang is
# installed from Debian's packages when missing), writes the target's seeds to
# build/fuzz/corpus/TARGET and fuzzes from there and from fuzz/regressions/TARGET. Inputs that
# crash, leak, time out or take too much memory are written to build/fuzz/findings/TARGET/;
# once the fault is mended, copy the input into fuzz/regressions/TARGET/ so the test suite
# replays it for good (ctest -R fuzz_replay_TARGET).
#
# Environment: FUZZ_RSS_MB (default 2048, also the largest single allocation allowed),
# FUZZ_TIMEOUT (seconds per input, default 10), FUZZ_JOBS (build jobs, default 4),
# FUZZ_CLOSE_FD_MASK (default 2: the target's own stderr, where the readers log every refused
# input, is closed for speed; libFuzzer's lines and sanitizer reports still show; 0 keeps it).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = list ]; then
  for f in fuzz/*Fuzz.cpp; do basename "$f" Fuzz.cpp; done
  exit 0
fi
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...] | $0 list" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
if [ ! -f "fuzz/${target}Fuzz.cpp" ]; then
  echo "no fuzz target '$target' (see: $0 list)" >&2
  exit 2
fi

scripts/deps.sh
install_packages() {
  echo "Installing: $*"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$@"
}
command -v clang++ >/dev/null || install_packages clang
# libFuzzer itself lives in the compiler-rt package of the installed clang version.
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  install_packages "libclang-rt-${major}-dev"
fi

build=build/fuzz
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DQUILL_FUZZ=ON -DQUILL_BUILD_BENCH=OFF >/dev/null
fi
nice cmake --build "$build" -j "${FUZZ_JOBS:-4}" --target "fuzz_$target" "fuzz_replay_$target"

corpus=$build/corpus/$target
findings=$build/findings/$target
regressions=fuzz/regressions/$target
mkdir -p "$corpus" "$findings" "$regressions"
(cd "$build/fuzz" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "./fuzz_replay_$target" --write-seeds "$OLDPWD/$corpus")

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
cd "$build/fuzz"
exec nice "./fuzz_$target" "$OLDPWD/$corpus" "$OLDPWD/$regressions" \
  -max_total_time="$seconds" -rss_limit_mb="${FUZZ_RSS_MB:-2048}" -timeout="${FUZZ_TIMEOUT:-10}" \
  -close_fd_mask="${FUZZ_CLOSE_FD_MASK:-2}" \
  -artifact_prefix="$OLDPWD/$findings/" -print_final_stats=1 "$@"
