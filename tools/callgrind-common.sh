# Sourced by the callgrind scripts: counts the instructions executed inside one function while a
# benchmark program of build/release runs it under valgrind's callgrind (stable from run to run,
# unlike wall-clock time on a shared machine).

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# cost_of <pattern>: the inclusive cost of every function of the current annotation whose name
# matches the pattern, summed.
cost_of () {
    { grep -E "$1" "$annotated" || true; } | awk '{ gsub(",", "", $1); s += $1 } END { print s + 0 }'
}

# report_share <who> <factor> <instructions> <calls>: prints a block call's instructions per sample
# per channel (stereo, 512-sample blocks) beside those of the processor's processBlock inside it,
# with the share <who> adds.
report_share () {
    local processor
    processor=$(cost_of 'OrvaneK77RAudioProcessor::processBlock\(')

    awk -v who="$1" -v f="$2" -v t="$3" -v calls="$4" -v p="$processor" 'BEGIN {
        n = calls * 512 * 2
        printf "factor %2d: block call %8.1f, processBlock %8.1f instructions per sample per channel; %s adds %.2f %%\n", f, t / n, p / n, who, 100 * (t - p) / p
    }'
}

# Work folders of every count of the script, removed when it ends.
work_folders=()

# count_instructions <program> <benchmark> <function> [factor ...]   (default factors: 1 16)
# Builds bench/<program> and, for each oversampling factor, runs <benchmark>/factor:<f>/avx2:1
# (avx2:0 when SIMD=baseline) under callgrind, collecting inside <function> only. The benchmark
# must run a fixed number of iterations: the count depends on the stretch of signal covered. Then calls
# report <factor> <instructions> <calls of the function>, which may read the annotation through
# cost_of.
count_instructions () {
    local program="$1" benchmark="$2" function="$3"
    shift 3
    build_stage release -DCMAKE_BUILD_TYPE=Release -- --target "$program"

    local avx2=1
    [ "${SIMD:-}" = baseline ] && avx2=0

    local factors=("$@")
    [ ${#factors[@]} -eq 0 ] && factors=(1 16)
    work="$(mktemp -d)"
    work_folders+=("$work")
    trap 'rm -rf "${work_folders[@]}"' EXIT

    for factor in "${factors[@]}"; do
        local out="$work/callgrind.$factor" tree="$work/tree.$factor"
        annotated="$work/annotated.$factor"
        valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$function(*" \
            "$root/build/release/bench/$program" --benchmark_filter="^$benchmark/factor:$factor/avx2:$avx2/" \
            > /dev/null 2>&1
        callgrind_annotate --inclusive=yes --threshold=100 "$out" > "$annotated"
        callgrind_annotate --inclusive=yes --tree=caller --threshold=100 "$out" > "$tree"

        local total calls
        total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }' "$annotated")
        # Calls of the function, from the caller line just above its own entry in the call tree.
        calls=$(grep -B1 -E "\*  .*$function\(" "$tree" | sed -n -E 's/.*\(([0-9]+)x\).*/\1/p' | head -n 1)
        report "$factor" "$total" "$calls"
    done
}
