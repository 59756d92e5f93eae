# Configures and builds the project, in build/ unless BUILD_DIR names another tree, as
# RelWithDebInfo unless BUILD_TYPE names another build type. BUILD_TARGET names the
# targets to build (separated by blanks), all of them when unset. Sourced by scripts/test,
# scripts/run and scripts/screenshots.

build_project() {
    local jobs dir=${BUILD_DIR:-build}
    jobs=$(nproc 2>/dev/null || echo 2)
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs" ${BUILD_TARGET:+--target $BUILD_TARGET}
}
