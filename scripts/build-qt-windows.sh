#!/usr/bin/env bash
# Qt for the Windows wizard: qtbase 6.4.2 (the host's Qt version, from Debian's qt6-base source
# package) as a static SDK for MinGW-w64 with Core, Gui, Widgets, PrintSupport, the Windows
# and offscreen platform plugins and the bundled zlib/png/freetype/harfbuzz/pcre2; no network,
# SQL, D-Bus or OpenGL. Installed into a cache directory outside the repository and skipped
# when it is there. Where ../shared/qt-windows holds a tarball of the SDK built by this recipe,
# it is unpacked instead of building (about an hour on two cores).
#
#   scripts/build-qt-windows.sh        prints the SDK's directory on its last line
#
# KELMORA_QT_WINDOWS_CACHE moves the cache (default ~/.cache/kelmora/qt6.4.2-mingw-static).
# --source builds from source even where the shared tarball is there; with --configure-only it
# stops after Qt's configure step (a check of the recipe in minutes instead of an hour).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${KELMORA_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelmora/qt6.4.2-mingw-static}
sdk=$cache/sdk
shared=$repo/../shared/qt-windows/qt6.4.2-mingw-static.tar.xz
version=6.4.2
package=6.4.2+dfsg-10

from_source=no
configure_only=no
for arg in "$@"; do
    case "$arg" in
        --source) from_source=yes ;;
        --configure-only) from_source=yes configure_only=yes ;;
        *) echo "Unbekannte Option: $arg" >&2; exit 2 ;;
    esac
done

if [ "$from_source" = no ] && [ -f "$sdk/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    echo "$sdk"
    exit 0
fi
mkdir -p "$cache"

if [ "$from_source" = no ] && [ -f "$shared" ]; then
    echo "Qt für Windows: entpacke $shared" >&2
    rm -rf "$sdk"
    tar xJf "$shared" -C "$cache"
    [ -f "$sdk/lib/cmake/Qt6/Qt6Config.cmake" ] || { echo "Im Archiv fehlt das SDK" >&2; exit 1; }
    echo "$sdk"
    exit 0
fi

echo "Qt für Windows: baue qtbase $version aus Debians Quellpaket (etwa eine Stunde)" >&2
# The source package through a private source list and private package lists: the machine's
# apt configuration stays as it is. The source twin of the machine's first Debian entry.
mkdir -p "$cache/apt/parts" "$cache/apt/lists/partial" "$cache/qtsrc"
sed -n '/^Types: deb$/,/^$/{s/^Types: deb$/Types: deb-src/;p}' /etc/apt/sources.list.d/debian.sources |
    awk 'BEGIN{RS="";ORS="\n\n"} NR==1' | grep -v '^#' >"$cache/apt/parts/src.sources"
grep -q '^URIs:' "$cache/apt/parts/src.sources" ||
    { echo "Keine Debian-Quelle in der apt-Konfiguration" >&2; exit 1; }
apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$cache/apt/parts"
     -o Dir::State::Lists="$cache/apt/lists")
apt-get "${apt[@]}" update -qq
(cd "$cache/qtsrc" && apt-get "${apt[@]}" source --download-only "qt6-base=$package")

src=$cache/src
build=$cache/build
rm -rf "$src" "$build" "$cache/qtbase-everywhere-src-$version" "$cache/debian-pkg"
tar xJf "$cache/qtsrc/qt6-base_${version}+dfsg.orig.tar.xz" -C "$cache"
mv "$cache/qtbase-everywhere-src-$version" "$src"
mkdir -p "$cache/debian-pkg"
tar xJf "$cache/qtsrc/qt6-base_${package}.debian.tar.xz" -C "$cache/debian-pkg"
# Debian's security fix in a module built here (QtGui's text layout).
patch -d "$src" -p1 <"$cache/debian-pkg/debian/patches/cve-2023-32763.diff"

# Off, and why: tablet events (Debian's source drops the wintab header the Windows plugin
# includes), the separate Direct2D plugin (DirectWrite fonts stay on); Qt's own copies of the
# libraries instead of the system's; the MinGW runtime linked statically.
cmake -G Ninja -S "$src" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdk" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_printsupport=ON \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF \
    -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON -DFEATURE_pcre2=ON -DFEATURE_png=ON \
    -DFEATURE_jpeg=ON -DFEATURE_pdf=ON -DFEATURE_printer=ON \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d1_1=OFF >"$cache/configure.log" 2>&1 ||
    { tail -40 "$cache/configure.log" >&2; exit 1; }
if [ "$configure_only" = yes ]; then
    echo "Qt für Windows: konfiguriert in $build (ohne Bau)" >&2
    exit 0
fi
nice -n 10 ninja -C "$build" -j2 >"$cache/build.log" 2>&1 || { tail -40 "$cache/build.log" >&2; exit 1; }
rm -rf "$sdk"
cmake --install "$build" >"$cache/install.log" 2>&1
rm -rf "$build" "$src"
echo "$sdk"
