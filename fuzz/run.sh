#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later

# Builds the libFuzzer harnesses with the fuzz preset (clang 14, build/fuzz) and fuzzes each target
# for a while.
#
#   fuzz/run.sh [SECONDS] [TARGET...]    fuzz each TARGET (default: all) for SECONDS (default 180)
#   fuzz/run.sh --build                  only build the harnesses and write the seed corpora
#   fuzz/run.sh --replay TARGET FILE...  run a harness once over the given inputs
#
# Targets: bitmap icon emf wmf contents netpbm streamed_bitmap (the command line's streamed
# bitmap readers against whole decoding) streamed (every streamed reader, PNG and raw Netpbm too,
# against whole decoding) lossy (the lossy compact table against the exact one and its own
# markup). The targets run side by side, each at nice 15 so other work on the
# machine goes first. Each keeps its growing corpus in build/fuzz/corpus/TARGET (fed
# back in on the next run, so runs add up) and its log in build/fuzz/logs/TARGET.log; an input
# that crashes, hangs or runs out of memory lands in build/fuzz/artifacts/TARGET/ and belongs,
# once fixed, in fuzz/regressions/TARGET/, which ctest replays in the normal builds.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(bitmap icon emf wmf contents netpbm streamed_bitmap streamed lossy)
build=build/fuzz
bmpsuite=tests/data/bmpsuite

# The fuzz preset: clang 14 with libFuzzer, ASan and UBSan over every library of ours, in
# build/fuzz; its build preset names the harnesses and the seed writer.
configure_and_build() {
    scripts/install-deps.sh
    if ! command -v clang++-14 >/dev/null; then
        echo "fuzz/run.sh: needs clang 14 with libFuzzer: apt-get install clang-14" >&2
        exit 2
    fi
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake --preset fuzz "${launcher[@]}" >/dev/null
    cmake --build --preset fuzz -j 2
}

# Seeds are written fresh each time: the generated files, and bmpsuite copied from tests/data.
write_seeds() {
    rm -rf "$build/seeds"
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seed_writer" "$build/seeds"
    mkdir -p "$build/seeds/bitmap"
    cp "$bmpsuite"/{g,q,b}/*.bmp "$build/seeds/bitmap/"
    mkdir -p "$build/seeds/streamed_bitmap"
    cp "$bmpsuite"/{g,q,b}/*.bmp "$build/seeds/streamed_bitmap/"
    cp "$bmpsuite"/g/{pal8,rgb24,pal4rle,pal8rle,rgb16-565}.bmp "$build/seeds/contents/"
    # The streamed readers' differential starts from every picture the contents fuzzer starts from.
    mkdir -p "$build/seeds/streamed"
    cp "$build/seeds/contents"/* "$build/seeds/streamed/"
    # Small pictures with every kind of request: a few fixed ones to start from.
    mkdir -p "$build/seeds/lossy"
    printf '\x07\x05\x02\x05\x00\x40\x41\x45\x55\x95\xd5\xff\x00\x01\x42' >"$build/seeds/lossy/tolerance"
    printf '\x0f\x0f\x04\x00\x10\x40\x41\x42\x43\x44\x45\x46\x47\x00\x00' >"$build/seeds/lossy/budget"
    printf '\x03\x03\x07\x0a\x20\x00\xff\x00\xfe\x00\xfd\x00\xfc\x00' >"$build/seeds/lossy/holes"
    for target in "${all_targets[@]}"; do
        # Inputs that once failed are the most interesting starting points of all.
        cp fuzz/regressions/"$target"/* "$build/seeds/$target/" 2>/dev/null || true
    done
}

# libFuzzer's settings per target: longest input, dictionary.
max_len_of() {
    case "$1" in
    emf | wmf) echo 16384 ;;
    *) echo 65536 ;;
    esac
}

sanitizer_environment() {
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
}

fuzz_target() {
    local target=$1 seconds=$2
    local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target/"
    mkdir -p "$corpus" "$artifacts" "$build/logs"
    local options=(-max_total_time="$seconds" -max_len="$(max_len_of "$target")"
        -timeout=30 -rss_limit_mb=3072 -use_value_profile=1 -print_final_stats=1
        -artifact_prefix="$artifacts")
    local dictionary="fuzz/${target#streamed_}.dict"
    [[ "$target" == streamed ]] && dictionary=fuzz/contents.dict
    [[ -f "$dictionary" ]] && options+=(-dict="$dictionary")
    nice -n 15 "$build/fuzz/${target}_fuzzer" "${options[@]}" "$corpus" "$build/seeds/$target" \
        >"$build/logs/$target.log" 2>&1
}

summary() {
    local target=$1 log="$build/logs/$1.log"
    local last
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    printf '%-9s %s\n' "$target" "${last:-no progress line}"
    grep -E '^==[0-9]+==ERROR|^SUMMARY|Test unit written' "$log" | sed 's/^/          /' || true
}

if [[ "${1:-}" == "--build" ]]; then
    configure_and_build
    write_seeds
    exit 0
fi

if [[ "${1:-}" == "--replay" ]]; then
    shift
    target=$1
    shift
    sanitizer_environment
    exec "$build/fuzz/${target}_fuzzer" -runs=1 "$@"
fi

seconds=${1:-180}
shift || true
targets=("$@")
((${#targets[@]} > 0)) || targets=("${all_targets[@]}")

configure_and_build
write_seeds
sanitizer_environment
echo "Fuzzing ${targets[*]} for $seconds s each, side by side"
pids=()
for target in "${targets[@]}"; do
    fuzz_target "$target" "$seconds" &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for target in "${targets[@]}"; do
    summary "$target"
done
exit $status
