# The Windows build made on this Linux machine and run under Wine: the packages, the dependency
# prefix at /opt/win64, the build in build-windows/, and a Wine of our own for one run. Sourced by
# scripts/test-windows, scripts/bench and scripts/package; needs scripts/lib/build.sh sourced
# first (windows_build), and root or sudo for the packages and /opt/win64.
#
# The prefix (Qt, OpenSSL's libcrypto, MariaDB Connector/C, zlib, GoogleTest, Google Benchmark,
# all for x86_64-w64-mingw32) lives at /opt/win64 because Qt's installed CMake files name that
# folder. It is unpacked from the archive ACCOUNTS_WIN64_DEPS names when that is set, else built
# from Debian's source packages by scripts/win64/build-deps.sh (about half an hour on 2 cores).

source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"

WIN64_PREFIX=/opt/win64
# Which archive, or the recipe, made the prefix: the archive's sha256, or "recipe".
WIN64_STAMP=$WIN64_PREFIX/.made-from
WINDOWS_BUILD_DIR=build-windows

windows_sudo() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The packages that cross-building needs (the recipe's list), and Wine to run the result with
# its own fonts (the caption buttons of its windows are drawn in its Marlett); icoutils' icotool
# puts the program's icon into the .ico of its resources, and its wrestool reads the installer's
# version resource back (packaging/check-windows).
windows_packages() {
    scripts/win64/build-deps.sh packages >/dev/null
    local missing=() package
    for package in wine wine64 fonts-wine icoutils; do
        [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)" = "install ok installed" ] ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] ||
        windows_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# The prefix at /opt/win64, from the archive when ACCOUNTS_WIN64_DEPS names one (again when the
# prefix there came from something else), else as it is, else built by the recipe; then Google
# Benchmark in it, which the archive does not hold.
windows_prefix() {
    local archive=${ACCOUNTS_WIN64_DEPS:-} made= sum
    [ ! -f "$WIN64_STAMP" ] || made=$(cat "$WIN64_STAMP")
    if [ -n "$archive" ]; then
        [ -f "$archive" ] || { echo "ACCOUNTS_WIN64_DEPS: no file $archive" >&2; return 1; }
        sum=$(sha256sum "$archive" | cut -d' ' -f1)
        if [ "$made" != "$sum" ] || [ ! -f "$WIN64_PREFIX/mingw64.cmake" ]; then
            echo "Unpacking $archive into $WIN64_PREFIX"
            # Unpacked beside it and then put in its place, so no half-unpacked prefix is left.
            local new=$WIN64_PREFIX.new.$$
            windows_sudo rm -rf "$new"
            windows_sudo mkdir -p "$new"
            windows_sudo tar -C "$new" -xJf "$archive"
            [ -f "$new/win64/mingw64.cmake" ] || { echo "$archive holds no win64/mingw64.cmake" >&2; return 1; }
            echo "$sum" | windows_sudo tee "$new/win64/.made-from" >/dev/null
            windows_sudo rm -rf "$WIN64_PREFIX"
            windows_sudo mv "$new/win64" "$WIN64_PREFIX"
            windows_sudo rm -rf "$new"
        fi
    elif [ ! -f "$WIN64_PREFIX/mingw64.cmake" ]; then
        echo "No ACCOUNTS_WIN64_DEPS: building the prefix from Debian's source packages"
        windows_sudo env PREFIX="$WIN64_PREFIX" WORK="${TMPDIR:-/tmp}/win64-build" \
            scripts/win64/build-deps.sh
        echo recipe | windows_sudo tee "$WIN64_STAMP" >/dev/null
    fi
    if [ ! -f "$WIN64_PREFIX/lib/cmake/benchmark/benchmarkConfig.cmake" ]; then
        echo "Building Google Benchmark for Windows into $WIN64_PREFIX"
        windows_sudo env PREFIX="$WIN64_PREFIX" WORK="${TMPDIR:-/tmp}/win64-build" \
            scripts/win64/build-deps.sh apt-sources benchmark
    fi
}

# The zh_CN.UTF-8 locale, in which Wine is a Chinese Windows (Windows' own buttons in Chinese,
# code page 936): packaging/check-windows runs it so.
windows_chinese_locale() {
    locale -a 2>/dev/null | grep -qx zh_CN.utf8 ||
        windows_sudo localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
}

windows_setup() {
    windows_packages
    windows_prefix
}

# windows_build [CMAKE ARGUMENTS...]: configures and builds build-windows/ (RelWithDebInfo, as
# build/); BUILD_TARGET as for build_project.
windows_build() {
    # pkg-config must see the prefix's .pc files only, never the host's.
    PKG_CONFIG_LIBDIR=$WIN64_PREFIX/lib/pkgconfig BUILD_DIR=$WINDOWS_BUILD_DIR build_project -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WIN64_PREFIX/mingw64.cmake" \
        -DCMAKE_PREFIX_PATH="$WIN64_PREFIX/qt6" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "$@"
}

# wine_start FOLDER: a Wine of our own in FOLDER (scripts/lib/wine.sh), for one whole run, whose
# Windows programs get QT_* variables through wine-run.sh: the offscreen platform, which draws
# with the Chinese fonts found in this folder. wine_prefix_stop ends it.
wine_start() {
    wine_prefix_start "$1" || return 1
    export QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR='Z:\usr\share\fonts\opentype\noto'
}
