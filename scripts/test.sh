#!/usr/bin/env bash
# Sets up the machine, checks the sources' format, builds, and runs every
# test: the unit tests plain and under AddressSanitizer with
# UndefinedBehaviorSanitizer, the engine's fuzz target, the SDK's validator
# and a headless Ardour on the plug-in bundle, the processor's thread test
# under ThreadSanitizer, the benchmarks in a short mode, and the Windows build
# under Wine (scripts/test-windows.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sdk=$(bash "$root/scripts/setup.sh" | tail -n1)
jobs=$(nproc)

step() { echo; echo "== $*"; }

configure_and_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -DMORLUNE_SDK_DIR="$sdk" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

step "format of the C++ sources"
bash "$root/scripts/check-format.sh"

step "release build"
configure_and_build "$root/build/release" -DCMAKE_BUILD_TYPE=Release
step "unit tests"
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

bundle="$root/build/release/VST3/Release/Morlune_2.vst3"
step "SDK validator on the bundle, normal and extensive mode"
cmake --build "$root/build/release" -j "$jobs" --target validator >/dev/null
for mode in "" -e; do
  log="$root/build/release/validator${mode}.log"
  if ! "$root/build/release/bin/Release/validator" $mode "$bundle" >"$log" 2>&1; then
    cat "$log"; echo "validator $mode failed"; exit 1
  fi
  grep -E "^Result:" "$log"
done

step "the bundle in Ardour 7, headless"
python3 -B "$root/tests/host/ardour_check.py" "$bundle"

step "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
configure_and_build "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DMORLUNE_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"

step "the engine's calls under libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer"
# Its corpus replayed, then a few seconds of new inputs; what they add stays
# in the build tree.
fuzz="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
fuzz="$fuzz -fno-omit-frame-pointer -Wno-psabi"
cmake -S "$root" -B "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLUNE_ENGINE_ONLY=ON \
  -DMORLUNE_BENCHMARKS=OFF -DMORLUNE_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_FLAGS="$fuzz" -DCMAKE_CXX_FLAGS="$fuzz" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$root/build/fuzz" -j "$jobs" --target engine_calls_fuzz
fuzzer="$root/build/fuzz/tests/engine/fuzz/engine_calls_fuzz"
corpus="$root/tests/engine/fuzz/corpus"
mkdir -p "$root/build/fuzz/found"
"$fuzzer" -artifact_prefix="$root/build/fuzz/" "$corpus"/*
"$fuzzer" -artifact_prefix="$root/build/fuzz/" -max_total_time=5 -print_final_stats=1 \
  "$root/build/fuzz/found" "$corpus"

step "processor state calls against its audio thread and other host threads under ThreadSanitizer"
# Only the processor's tests are built, and only the thread test runs.
# Address-space randomisation is turned off where allowed: some kernels
# randomise more than ThreadSanitizer's memory layout accepts.
tsan="-fsanitize=thread -fno-omit-frame-pointer"
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
cmake -S "$root" -B "$root/build/tsan" -DMORLUNE_SDK_DIR="$sdk" -DCMAKE_BUILD_TYPE=Debug \
  -DMORLUNE_BENCHMARKS=OFF -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
"${norandom[@]}" cmake --build "$root/build/tsan" -j "$jobs" --target processor_tests
TSAN_OPTIONS=halt_on_error=1 "${norandom[@]}" \
  ctest --test-dir "$root/build/tsan" -R '^EffProcessorThreads\.' --no-tests=error --output-on-failure

if compgen -G "$root/build/release/benchmarks/*_bench" >/dev/null; then
  step "benchmarks (short mode)"
  for b in "$root"/build/release/benchmarks/*_bench; do
    "$b" --benchmark_min_time=0.01
  done
fi
step "the Windows build, cross-built with MinGW-w64 and checked under Wine"
bash "$root/scripts/test-windows.sh" "$sdk"

echo; echo "all tests passed"
