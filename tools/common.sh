# Sourced by the scripts in tools/: the source tree's root, ccache's settings, the number of
# parallel jobs (JOBS, default 4) and the configuring and building of one build folder.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_SLOPPINESS=time_macros
# Paths inside the tree are hashed relative to it, so that copies of the tree (other checkouts,
# CI's fresh clone) share one cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs="${JOBS:-4}"

# build_stage <stage> <configure options...> [-- <build options...>]
# Configures and builds build/<stage> with $jobs jobs, the output going to build-<stage>.log; when
# a step fails, prints the log (the end of it for the build) and exits.
build_stage () {
    local stage="$1"
    shift
    local configure=()

    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        configure+=("$1")
        shift
    done

    if [ $# -gt 0 ]; then
        shift
    fi

    local log="$root/build-$stage.log"
    cmake -S "$root" -B "$root/build/$stage" "${configure[@]}" > "$log" 2>&1 \
        || { cat "$log"; exit 1; }
    cmake --build "$root/build/$stage" -j "$jobs" "$@" >> "$log" 2>&1 \
        || { tail -n 80 "$log"; exit 1; }
}
