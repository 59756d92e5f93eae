#!/usr/bin/env bash
# Builds the Windows x86-64 dependency prefix (mingw-w64 with posix threads) from Debian 12's own
# source packages: Qt's qtbase (shared), OpenSSL's libcrypto, MariaDB Connector/C and zlib
# (static), GoogleTest and Google Benchmark, a CMake toolchain file and the Wine launcher that
# runs the programs built against it.
#
#   scripts/win64/build-deps.sh            every step in order (the same as "all")
#   scripts/win64/build-deps.sh STEP...    single steps
#
# Steps: apt-sources packages sources qt-patch toolchain zlib qt-configure qt-build qt-install
#        openssl mariadb gtest benchmark finish
# PREFIX (default /opt/win64: Qt's installed CMake files name it, so keep it there for use), WORK
# (sources, build trees and logs), JOBS (parallel compile jobs, default 2).
set -euo pipefail

# The source package versions the prefix is made of. The Debian archive keeps only the newest
# version of each pocket; when one of these has been replaced there, `apt-cache showsrc NAME`
# lists what it has now and a variable set in the environment picks another.
QT_DEB=${QT_DEB:-6.4.2+dfsg-10}              # qt6-base   -> qtbase 6.4.2
OSSL_DEB=${OSSL_DEB:-3.0.20-1~deb12u2}       # openssl    -> OpenSSL 3.0.20 (libcrypto only)
MDB_DEB=${MDB_DEB:-1:10.11.18-0+deb12u1}     # mariadb    -> libmariadb/ = MariaDB Connector/C 3.3.19
GT_DEB=${GT_DEB:-1.12.1-0.2}                 # googletest -> GoogleTest 1.12.1 (built from /usr/src/googletest)
GB_DEB=${GB_DEB:-1.7.1-1}                    # benchmark  -> Google Benchmark 1.7.1

PREFIX=${PREFIX:-/opt/win64}
WORK=${WORK:-${TMPDIR:-/tmp}/win64-build}
JOBS=${JOBS:-2}
PREFIX=$(realpath -m "$PREFIX")
WORK=$(realpath -m "$WORK")
HOST=x86_64-w64-mingw32
SRC=$WORK/src
LOGS=$WORK/logs
TC=$PREFIX/mingw64.cmake

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

# upstream source folder of a Debian version: 1:10.11.18-0+deb12u1 -> 10.11.18
upstream() {
    local v=${1#*:}
    v=${v%-*}
    echo "${v%+dfsg}"
}
QT_SRC=$SRC/qt6-base-$(upstream "$QT_DEB")+dfsg
OSSL_SRC=$SRC/openssl-$(upstream "$OSSL_DEB")
MDB_SRC=$SRC/mariadb-$(upstream "$MDB_DEB")
GB_SRC=$SRC/benchmark-$(upstream "$GB_DEB")

# ---------------------------------------------------------------------------------------------
# Source packages need deb-src entries. Debian 12 installs with binary entries only: add a
# deb-src twin of every enabled Debian binary entry, so sources come from the same archive or
# snapshot as the machine's packages.
step_apt-sources() {
    local list=/etc/apt/sources.list.d/win64-deb-src.sources
    if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base$'; then
        echo "deb-src entries are already there"
        return
    fi
    local stanzas
    stanzas=$(
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] || continue
            # deb822 paragraphs whose Types has "deb" and whose URIs are Debian's
            awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ && /(^|\n)URIs:[^\n]*debian/ &&
                 !/(^|\n)Enabled:[ \t]*no/ {
                     sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
                 }' "$f"
        done
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] || continue
            # one-line entries: "deb [options] URI suite components"
            sed -n 's/^[ \t]*deb\([ \t].*debian.*\)$/deb-src\1/p' "$f"
        done
    )
    if [ -z "$stanzas" ]; then
        echo "no Debian binary entry found in /etc/apt to derive deb-src entries from" >&2
        return 1
    fi
    if grep -q '^Types:' <<<"$stanzas"; then
        printf '%s\n' "$stanzas" | $sudo tee "$list" >/dev/null
    else
        printf '%s\n' "$stanzas" | $sudo tee "${list%.sources}.list" >/dev/null
    fi
    $sudo apt-get update -q
}

# ---------------------------------------------------------------------------------------------
step_packages() {
    local packages=(
        g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
        mingw-w64-x86-64-dev libz-mingw-w64-dev cmake ninja-build make perl dpkg-dev xz-utils
        pkgconf qt6-base-dev qt6-base-dev-tools googletest
    )
    local missing=() p
    for p in "${packages[@]}"; do
        [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" = "install ok installed" ] ||
            missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        # a fresh machine's package lists may be missing or stale
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" || {
            $sudo apt-get update -q
            $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
        }
    fi
    # the host's moc, rcc and uic build Qt and every Qt program for Windows: same Qt version
    local host_qt
    host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
    [ "$host_qt" = "$QT_DEB" ] || echo "warning: host Qt tools are $host_qt, the Qt source is $QT_DEB" >&2
    # GoogleTest is built from the binary package's /usr/src/googletest
    local gt
    gt=$(dpkg-query -W -f='${Version}' googletest)
    [ "$gt" = "$GT_DEB" ] || echo "warning: /usr/src/googletest is $gt, not $GT_DEB" >&2
}

# ---------------------------------------------------------------------------------------------
fetch_source() { # NAME VERSION: download (checked against the signed Sources index) and unpack
    local name=$1 version=$2 dsc
    dsc=${name}_${version#*:}.dsc
    cd "$SRC"
    if [ ! -f "$dsc" ]; then
        apt-get source --download-only "$name=$version" || {
            echo "apt-get source $name=$version failed; the archive has:" >&2
            apt-cache showsrc "$name" | grep '^Version:' >&2
            return 1
        }
    fi
    dpkg-source -x "$dsc"
}
step_sources() {
    rm -rf "$QT_SRC" "$OSSL_SRC" "$MDB_SRC" "$GB_SRC"
    fetch_source qt6-base "$QT_DEB"
    fetch_source openssl "$OSSL_DEB"
    fetch_source mariadb "$MDB_DEB"
    fetch_source benchmark "$GB_DEB"
    cd "$SRC" && sha256sum ./*.dsc ./*.orig.tar.* ./*.debian.tar.* >"$LOGS/sources.sha256"
}

# ---------------------------------------------------------------------------------------------
step_qt-patch() {
    # Qt 6.4 compiles its DirectWrite font code into QtGui only when the direct2d feature is on
    # (src/gui/CMakeLists.txt), but the windows platform plugin uses QWindowsDirectWriteFontDatabase
    # whenever directwrite3 is on: with direct2d off, qwindows.dll fails to link (undefined
    # reference to __imp__ZN31QWindowsDirectWriteFontDatabaseC1Ev). Give the plugin QtGui's
    # condition; it then uses the GDI font database (or FreeType with
    # QT_QPA_PLATFORM=windows:fontengine=freetype).
    local f="$QT_SRC/src/plugins/platforms/windows/qwindowsintegration.cpp"
    grep -q 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$f" ||
        sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$f"
    grep -n 'QT_CONFIG(directwrite3)' "$f"
}

# ---------------------------------------------------------------------------------------------
step_toolchain() {
    mkdir -p "$PREFIX/bin" "$PREFIX/include" "$PREFIX/lib/pkgconfig"
    sed "s|@PREFIX@|$PREFIX|g" >"$TC" <<'TCEOF'
# CMake toolchain file: Windows x86-64 with the Debian mingw-w64 posix-thread compilers (g++ 12),
# looking for libraries in the @PREFIX@ prefix first, then in the mingw-w64 sysroot.
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=@PREFIX@/mingw64.cmake -DCMAKE_PREFIX_PATH=@PREFIX@/qt6 \
#            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
if(NOT WIN64_PREFIX)
  if(DEFINED ENV{WIN64_PREFIX})
    set(WIN64_PREFIX "$ENV{WIN64_PREFIX}")
  else()
    set(WIN64_PREFIX @PREFIX@)
  endif()
endif()
set(CMAKE_C_COMPILER   ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_AR           ${TOOLCHAIN_PREFIX}-ar)
set(CMAKE_RANLIB       ${TOOLCHAIN_PREFIX}-ranlib)
# the prefix comes first, so its static libz.a wins over the sysroot's libz.dll.a
set(CMAKE_FIND_ROOT_PATH ${WIN64_PREFIX} /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# OpenSSL (static libcrypto only) lives in the prefix
set(OPENSSL_ROOT_DIR ${WIN64_PREFIX})
set(OPENSSL_USE_STATIC_LIBS TRUE)
# run test programs (ctest, try_run) under Wine
if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS ${WIN64_PREFIX}/bin/wine-run.sh)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WIN64_PREFIX}/bin/wine-run.sh)
endif()
TCEOF
    cat >"$PREFIX/bin/wine-run.sh" <<'WREOF'
#!/bin/sh
# Runs a Windows program built against this prefix under Wine. The Qt DLLs (qt6/bin) and the
# mingw runtime DLLs copied into bin/ are put on the DLL search path (WINEPATH).
P=$(dirname "$(dirname "$(readlink -f "$0")")")
W=$(printf 'Z:%s' "$P" | tr / '\\')
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-win64}" WINEDEBUG="${WINEDEBUG:--all}"
export WINEPATH="$W\\qt6\\bin;$W\\bin${WINEPATH:+;$WINEPATH}"
# Wine drops QT_* variables from the environment it gives Windows programs, but turns WINEQT_* into
# QT_*: forward them (so QT_QPA_PLATFORM=offscreen, QT_QPA_FONTDIR=Z:\... work through this script)
for v in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  eval "export WINE$v=\"\$$v\""
done
exec wine "$@"
WREOF
    chmod 755 "$PREFIX/bin/wine-run.sh"
    # the mingw-w64 runtime DLLs every C++ program built with the posix g++ needs
    cp -v /usr/lib/gcc/$HOST/12-posix/libstdc++-6.dll /usr/lib/gcc/$HOST/12-posix/libgcc_s_seh-1.dll \
        /usr/$HOST/lib/libwinpthread-1.dll "$PREFIX/bin/"
}

# ---------------------------------------------------------------------------------------------
step_zlib() {
    # zlib 1.2.13 from libz-mingw-w64-dev, static
    install -m644 /usr/$HOST/include/zlib.h /usr/$HOST/include/zconf.h "$PREFIX/include/"
    install -m644 /usr/$HOST/lib/libz.a "$PREFIX/lib/"
    # written out: the sysroot's zlib.pc names /usr/x86_64-w64-mingw32/lib, where libz.dll.a is
    cat >"$PREFIX/lib/pkgconfig/zlib.pc" <<PCEOF
prefix=$PREFIX
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library (static, from libz-mingw-w64-dev $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev))
Version: 1.2.13
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PCEOF
}

# ---------------------------------------------------------------------------------------------
QTB=$WORK/build-qt
step_qt-configure() {
    rm -rf "$QTB"
    # -DINPUT_opengl=no, not FEATURE_opengl=OFF (which leaves dynamicgl on and breaks the windows
    # plugin); tabletevent off (Debian's source has no wintab); freetype for the offscreen plugin
    cmake -S "$QT_SRC" -B "$QTB" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TC" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$PREFIX/qt6" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DINPUT_opengl=no -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_accessibility=ON -DFEATURE_style_windowsvista=ON \
        -DFEATURE_system_zlib=ON -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" \
        -DFEATURE_openssl=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
        -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_tuiotouch=OFF \
        >"$LOGS/qt-configure.log" 2>&1 || { tail -n 40 "$LOGS/qt-configure.log" >&2; return 1; }
}
step_qt-build() {
    ninja -C "$QTB" -j"$JOBS" >"$LOGS/qt-build.log" 2>&1 || { tail -n 40 "$LOGS/qt-build.log" >&2; return 1; }
}
step_qt-install() {
    ninja -C "$QTB" install >"$LOGS/qt-install.log" 2>&1
}

# ---------------------------------------------------------------------------------------------
step_openssl() {
    cd "$OSSL_SRC"
    [ -f Makefile ] && make distclean >/dev/null 2>&1 || true
    CC=$HOST-gcc-posix AR=$HOST-ar RANLIB=$HOST-ranlib RC=$HOST-windres \
        ./Configure mingw64 no-shared no-tests no-module no-engine no-dso no-legacy \
        --prefix="$PREFIX" --libdir=lib --openssldir="$PREFIX/ssl" >"$LOGS/openssl-configure.log" 2>&1
    make -j"$JOBS" build_generated libcrypto.a >"$LOGS/openssl-build.log" 2>&1 ||
        { tail -n 40 "$LOGS/openssl-build.log" >&2; return 1; }
    make libcrypto.pc >>"$LOGS/openssl-build.log" 2>&1
    install -d "$PREFIX/include/openssl" "$PREFIX/lib/pkgconfig"
    install -m644 include/openssl/*.h "$PREFIX/include/openssl/"
    install -m644 libcrypto.a "$PREFIX/lib/"
    install -m644 libcrypto.pc "$PREFIX/lib/pkgconfig/"
    # only libcrypto is built: openssl.pc stands for OpenSSL's crypto library here (no libssl)
    cat >"$PREFIX/lib/pkgconfig/openssl.pc" <<PCEOF
prefix=$PREFIX
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include

Name: OpenSSL
Description: Secure Sockets Layer and cryptography libraries and tools (this prefix: libcrypto only, static)
Version: $(upstream "$OSSL_DEB")
Requires: libcrypto
PCEOF
}

# ---------------------------------------------------------------------------------------------
MDBB=$WORK/build-mariadb
step_mariadb() {
    rm -rf "$MDBB"
    # the authentication plugins a MySQL 8 or MariaDB account may need are built in, so a
    # statically linked program logs in without a plugin folder
    cmake -S "$MDB_SRC/libmariadb" -B "$MDBB" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DWITH_SSL=SCHANNEL -DWITH_EXTERNAL_ZLIB=ON -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" \
        -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_MSI=OFF -DWITH_SIGNCODE=OFF -DWITH_RTC=OFF -DWITH_ICONV=OFF \
        -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=STATIC -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC -DCLIENT_PLUGIN_SHA256_PASSWORD=STATIC \
        -DINSTALL_LIBDIR=lib -DINSTALL_INCLUDEDIR=include/mariadb -DINSTALL_PLUGINDIR=lib/mariadb/plugin -DINSTALL_BINDIR=bin \
        >"$LOGS/mariadb-configure.log" 2>&1
    ninja -C "$MDBB" -j"$JOBS" >"$LOGS/mariadb-build.log" 2>&1 || { tail -n 40 "$LOGS/mariadb-build.log" >&2; return 1; }
    ninja -C "$MDBB" install >"$LOGS/mariadb-install.log" 2>&1
    # static only: drop the shared libmariadb.dll and its import library
    rm -f "$PREFIX/lib/libmariadb.dll" "$PREFIX/lib/liblibmariadb.dll.a" "$PREFIX/bin/libmariadb.dll"
    local version
    version=$(sed -n 's/^#define MARIADB_PACKAGE_VERSION "\(.*\)"/\1/p' "$PREFIX/include/mariadb/mariadb_version.h")
    cat >"$PREFIX/lib/pkgconfig/libmariadb.pc" <<PCEOF
prefix=$PREFIX
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include/mariadb

Name: libmariadb
Description: MariaDB Connector/C (static, Schannel TLS)
Version: $version
Cflags: -I\${includedir}
Libs: -L\${libdir} -lmariadbclient -lz -lws2_32 -ladvapi32 -lshlwapi -lcrypt32 -lsecur32 -lbcrypt
PCEOF
}

# ---------------------------------------------------------------------------------------------
GTB=$WORK/build-gtest
step_gtest() {
    rm -rf "$GTB"
    cmake -S /usr/src/googletest -B "$GTB" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_build_tests=OFF -Dgtest_build_samples=OFF \
        >"$LOGS/gtest-configure.log" 2>&1
    ninja -C "$GTB" -j"$JOBS" >"$LOGS/gtest-build.log" 2>&1 || { tail -n 40 "$LOGS/gtest-build.log" >&2; return 1; }
    ninja -C "$GTB" install >"$LOGS/gtest-install.log" 2>&1
}

# ---------------------------------------------------------------------------------------------
GBB=$WORK/build-benchmark
step_benchmark() {
    # Google Benchmark, static, Release. The version is given as Debian gives it: its patches make
    # the build read no git tags.
    [ -d "$GB_SRC" ] || fetch_source benchmark "$GB_DEB"
    rm -rf "$GBB"
    cmake -S "$GB_SRC" -B "$GBB" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DGIT_VERSION="$(upstream "$GB_DEB")" -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF \
        -DBENCHMARK_ENABLE_LTO=OFF -DCMAKE_INSTALL_LIBDIR=lib \
        >"$LOGS/benchmark-configure.log" 2>&1 || { tail -n 40 "$LOGS/benchmark-configure.log" >&2; return 1; }
    ninja -C "$GBB" -j"$JOBS" >"$LOGS/benchmark-build.log" 2>&1 ||
        { tail -n 40 "$LOGS/benchmark-build.log" >&2; return 1; }
    ninja -C "$GBB" install >"$LOGS/benchmark-install.log" 2>&1
}

# ---------------------------------------------------------------------------------------------
step_finish() {
    # No -g was used, but the DLLs still carry COFF symbol tables and the small DWARF sections of
    # the mingw crt/libgcc objects (Debian's libstdc++-6.dll copy has full debug info): strip them.
    find "$PREFIX" -name '*.dll' -print0 | xargs -0 $HOST-strip --strip-unneeded
    # files that still name the build tree (qmake .prl/.pri metadata, __FILE__ strings)
    grep -rl "$WORK" "$PREFIX" 2>/dev/null || true
    du -sh "$PREFIX"
}

step_all() {
    local s
    for s in apt-sources packages sources qt-patch toolchain zlib qt-configure qt-build qt-install \
        openssl mariadb gtest benchmark finish; do
        run_step "$s"
    done
}

run_step() {
    local start
    echo "=== step $1: $(date -u +%FT%TZ)"
    start=$(date +%s)
    case $1 in
        apt-sources | packages) "step_$1" ;;
        *)
            mkdir -p "$WORK" "$SRC" "$LOGS"
            "step_$1"
            echo "step $1 done in $(($(date +%s) - start)) s" >>"$LOGS/step-times.txt"
            ;;
    esac
    echo "=== step $1 done in $(($(date +%s) - start)) s"
}

[ $# -eq 0 ] && set -- all
for s in "$@"; do
    declare -F "step_$s" >/dev/null || { echo "unknown step: $s" >&2; exit 2; }
    if [ "$s" = all ]; then step_all; else run_step "$s"; fi
done
