#!/usr/bin/env bash
# Cross-builds Pinemoth Free for 64-bit Windows on Debian 12 with mingw-w64:
#   1. installs the Debian packages it needs when they are missing;
#   2. builds Tcl/Tk, SQLite, ICU (from Debian's source packages) and GoogleTest once, into a cache
#      folder outside the repository keyed by their versions;
#   3. configures and builds the program and its tests into build-win/;
#   4. lays out dist/PinemothFree-win64/ and zips it.
# build-windows.sh --third-party-only stops after step 2.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
triplet=x86_64-w64-mingw32
build_triplet=$(gcc -dumpmachine)
jobs="${PINEMOTH_JOBS:-$(nproc)}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

log() { echo "build-windows: $*"; }

# ---- 1. packages ----
packages=(
  g++ make cmake ninja-build dpkg-dev patch
  # SQLite's amalgamation is made by Tcl scripts, and Tcl's own install runs `tclsh` (package tcl)
  tcl8.6 tcl
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  # header-only libraries shared with the Linux build, and GoogleTest's sources
  libboost-dev nlohmann-json3-dev googletest
  # the Windows tests run under Wine, the window tests under a virtual display
  wine wine64 xvfb xauth
  # fonts for Devanagari and CJK inside the Wine prefix, and a Segoe UI stand-in with Arabic letters
  fonts-noto-core fonts-noto-cjk fonts-dejavu-core
  zip
  # the package tests read the program's resources and find its window
  icoutils xdotool
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

# ---- 2. third-party libraries ----
# apt-get source needs deb-src entries; add them for the same archives and suites as the machine's
# deb entries (deb822 .sources files and one-line lists alike) when there are none.
ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  log "adding deb-src entries beside the deb entries"
  local out=/etc/apt/sources.list.d/pinemoth-deb-src
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q '^Types:.*\bdeb\b' "$f" || continue
    sed -E 's/^Types:.*$/Types: deb-src/' "$f"
    echo
  done | $sudo tee "$out.sources" >/dev/null
  [ -s "$out.sources" ] || $sudo rm -f "$out.sources"
  if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb[[:space:]]+/deb-src /p' /etc/apt/sources.list | $sudo tee "$out.list" >/dev/null
    [ -s "$out.list" ] || $sudo rm -f "$out.list"
  fi
  $sudo apt-get update -qq
}

source_version() {
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -V | tail -1
}

ensure_deb_src
tcl_v=$(source_version tcl8.6)
tk_v=$(source_version tk8.6)
sqlite_v=$(source_version sqlite3)
icu_v=$(source_version icu)
gtest_v=$(dpkg-query -W -f='${Version}' googletest)
# The recipe number changes whenever the way the libraries are built below changes.
recipe=1
# The patches to the libraries' sources count as part of the recipe.
patches=$(cat "$repo"/scripts/patches/*.patch | sha1sum | cut -c1-8)
key="tcl-${tcl_v}_tk-${tk_v}_sqlite-${sqlite_v}_icu-${icu_v}_gtest-${gtest_v}_r${recipe}_p${patches}"
key="${key//[:~]/_}"
cache="${PINEMOTH_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pinemoth-win64}/$key"
prefix="$cache/prefix"
work="$cache/work"

export CC_FOR_CROSS="$triplet-gcc-posix" CXX_FOR_CROSS="$triplet-g++-posix"

fetch_sources() {
  rm -rf "$work/src"
  mkdir -p "$work/src"
  (cd "$work/src" && apt-get source -qq tcl8.6 tk8.6 sqlite3 icu >fetch.log 2>&1) ||
    { cat "$work/src/fetch.log" >&2; return 1; }
  # Tk on Windows draws the runs of prepared right-to-left text (presentation forms in visual
  # order) by glyph index, so that the system's text output does not order them once more.
  patch -d "$(source_dir 'tk8.6*')" -p1 --forward -s <"$repo/scripts/patches/tk-draw-prepared-runs.patch"
}

# The single folder of a source package, found by its name.
source_dir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1" | sort | head -1; }

build_tcl_tk() {
  local tcl tk
  tcl=$(source_dir 'tcl8.6*')
  tk=$(source_dir 'tk8.6*')
  mkdir -p "$work/tcl" "$work/tk"
  (cd "$work/tcl" && "$tcl/win/configure" --build="$build_triplet" --host=$triplet --prefix="$prefix" --enable-64bit \
      --enable-threads CC="$CC_FOR_CROSS" >configure.log 2>&1 &&
    make -j"$jobs" >make.log 2>&1 && make install >install.log 2>&1)
  (cd "$work/tk" && "$tk/win/configure" --build="$build_triplet" --host=$triplet --prefix="$prefix" --enable-64bit \
      --enable-threads --with-tcl="$work/tcl" CC="$CC_FOR_CROSS" >configure.log 2>&1 &&
    make -j"$jobs" >make.log 2>&1 && make install >install.log 2>&1)
}

# SQLite: Debian's tree makes the amalgamation natively; it is then compiled into a static library.
build_sqlite() {
  local src
  src=$(source_dir 'sqlite3*')
  mkdir -p "$work/sqlite-native" "$prefix/include" "$prefix/lib"
  (cd "$work/sqlite-native" && "$src/configure" --disable-tcl >configure.log 2>&1 && make sqlite3.c >make.log 2>&1)
  (cd "$work/sqlite-native" &&
    "$CC_FOR_CROSS" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -c sqlite3.c -o sqlite3.o &&
    "$triplet-ar" rcs "$prefix/lib/libsqlite3.a" sqlite3.o &&
    cp sqlite3.h sqlite3ext.h "$prefix/include/")
}

# ICU cross-builds against a native build of its own tools.
build_icu() {
  local src
  src=$(source_dir 'icu-*')/source
  mkdir -p "$work/icu-native" "$work/icu-win"
  (cd "$work/icu-native" && "$src/configure" --disable-tests --disable-samples --disable-extras \
      >configure.log 2>&1 && make -j"$jobs" >make.log 2>&1)
  (cd "$work/icu-win" && "$src/configure" --build="$build_triplet" --host=$triplet --with-cross-build="$work/icu-native" \
      --prefix="$prefix" --disable-tests --disable-samples --disable-extras --disable-tools \
      CC="$CC_FOR_CROSS" CXX="$CXX_FOR_CROSS" >configure.log 2>&1 &&
    make -j"$jobs" >make.log 2>&1 && make install >install.log 2>&1)
}

# ICU's data library holds only the items that the program reads: the compatibility decompositions
# (nfkc.nrm) that the Arabic shaper uses. Character properties, the bidirectional algorithm, NFC and
# case folding are compiled into icuuc itself, and nothing uses a converter, a locale's resources,
# break iterators or collation. The whole data is 31 MB; a missing item shows as an ICU error.
icu_data_items=(nfkc.nrm)
build_icu_data() {
  local src native filtered archive
  src=$(source_dir 'icu-*')/source
  native="$work/icu-native"
  filtered="$work/icu-data"
  archive=$(basename "$(ls "$src"/data/in/icudt*l.dat)")
  rm -rf "$filtered"
  mkdir -p "$filtered/items"
  printf '%s\n' "${icu_data_items[@]}" >"$filtered/items.txt"
  LD_LIBRARY_PATH="$native/lib" "$native/bin/icupkg" -d "$filtered/items" -x "$filtered/items.txt" "$src/data/in/$archive"
  LD_LIBRARY_PATH="$native/lib" "$native/bin/icupkg" -s "$filtered/items" -a "$filtered/items.txt" new "$filtered/$archive"
  # ICU's own data build, fed with the cut archive; the library keeps its name and its one symbol.
  (cd "$work/icu-win/data" && rm -rf out build-local packagedata &&
    make ICUDATA_SOURCE_ARCHIVE="$filtered/$archive" >"$filtered/make.log" 2>&1)
  cp "$work/icu-win/lib/icudt${icu_v%%.*}.dll" "$prefix/bin/"
}

build_gtest() {
  cmake -S /usr/src/googletest -B "$work/gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >"$work/gtest-configure.log"
  cmake --build "$work/gtest" -j"$jobs" >"$work/gtest-build.log"
  cmake --install "$work/gtest" >/dev/null
}

# Boost and nlohmann are header-only: the prefix gets links to just their trees, so /usr/include
# itself never reaches the mingw include path.
link_header_libraries() {
  mkdir -p "$prefix/include" "$prefix/lib/cmake/nlohmann_json"
  ln -sfn /usr/include/boost "$prefix/include/boost"
  ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"
  local v
  v=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev | sed -E 's/-.*//')
  cat >"$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<'EOF'
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  get_filename_component(_nlohmann_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_nlohmann_prefix}/include")
endif()
EOF
  cat >"$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION "$v")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
EOF
}

step() {
  local name=$1
  shift
  [ -f "$cache/done.$name" ] && return
  log "building $name into $cache"
  local started=$SECONDS
  "$@"
  touch "$cache/done.$name"
  log "$name built in $((SECONDS - started)) s"
}

mkdir -p "$cache"
# Builds in several worktrees may share the cache: one at a time builds the steps it lacks.
exec 9>"$cache/lock"
flock 9
step sources fetch_sources
step headers link_header_libraries
step tcl_tk build_tcl_tk
step sqlite build_sqlite
step icu build_icu
step "icu_data-$(printf '%s ' "${icu_data_items[@]}" | md5sum | cut -c1-8)" build_icu_data
step gtest build_gtest
exec 9>&-
log "third-party libraries ready in $prefix"
[ "${1:-}" = "--third-party-only" ] && exit 0

# ---- 3. the program and its tests ----
# The private Persian font, which the program folder must carry.
bash scripts/persian-font.sh --required

# The DLLs of mingw's own runtime that the program and ICU link to.
runtime_dlls=(
  /usr/lib/gcc/$triplet/12-posix/libstdc++-6.dll
  /usr/lib/gcc/$triplet/12-posix/libgcc_s_seh-1.dll
  /usr/$triplet/lib/libwinpthread-1.dll
)
build="$repo/build-win"
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
  -DPINEMOTH_WINDOWS_PREFIX="$prefix" \
  -DTCL_INCLUDE_PATH="$prefix/include" -DTK_INCLUDE_PATH="$prefix/include" \
  -DTCL_LIBRARY="$prefix/lib/libtcl86.dll.a" -DTK_LIBRARY="$prefix/lib/libtk86.dll.a" \
  -DPINEMOTH_BUILD_TESTS="${PINEMOTH_WINDOWS_TESTS:-ON}" -DPINEMOTH_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"

# The Linux launcher through which the Windows tests under Wine start Debian's Chromium.
mkdir -p "$build/native"
g++ -std=c++20 -O2 -I"$repo/tests" -DPINEMOTH_CHROMIUM_SCRIPT="\"$repo/tests/support/chromium-headless\"" \
  "$repo/tests/support/wine/chromium_launcher.cpp" -o "$build/native/chromium-headless"

# Every program in build-win/bin finds its DLLs and Tcl's and Tk's scripts beside it, as the
# installed program does, and the very files that the program folder ships: the DLLs stripped of
# their symbols (libstdc++ alone carries 22 MB of them), the script libraries without what the
# program never reads.
# A DLL is copied again when its source changed, by time or by place (another cache folder, whose
# files may be older than the copies of the last one).
for dll in "${runtime_dlls[@]}" "$prefix"/bin/*.dll; do
  copy="$build/bin/$(basename "$dll")"
  source_stamp="$dll $(stat -c '%s %Y' "$dll")"
  if [ ! -f "$copy" ] || [ "$(cat "$copy.source" 2>/dev/null)" != "$source_stamp" ]; then
    cp "$dll" "$copy"
    "$triplet-strip" "$copy"
    echo "$source_stamp" >"$copy.source"
  fi
done
rm -rf "$build/bin/tcl" "$build/bin/tk"
cp -r "$prefix/lib/tcl8.6" "$build/bin/tcl"
cp -r "$prefix/lib/tk8.6" "$build/bin/tk"
# Tcl: the script part of [clock] (its formatting, time zones and month names), which the program
# does not use; of the encodings it needs only those of Windows' code pages (the system encoding
# when the active code page is not UTF-8) and the symbol fonts' encoding; http, opt are packages it
# never loads.
rm -rf "$build/bin/tcl"/{clock.tcl,tzdata,msgs,http1.0,opt0.4}
find "$build/bin/tcl/encoding" -name '*.enc' ! -name 'cp*.enc' ! -name 'symbol.enc' -delete
# Tk: its demos and their images, the message catalogs of its own dialogs (read through msgcat,
# which is not shipped: the Windows dialogs are the system's), and a C source.
rm -rf "$build/bin/tk"/{demos,images,msgs,tkAppInit.c}

# ---- 4. the program folder ----
dist="$repo/dist/PinemothFree-win64"
rm -rf "$dist"
mkdir -p "$dist"
cp "$build/bin/app_free.exe" "$dist/"
"$triplet-strip" "$dist/app_free.exe"
for dll in "${runtime_dlls[@]}" "$prefix"/bin/{tcl86,tk86,zlib1,icuuc72,icudt72}.dll; do
  cp "$build/bin/$(basename "$dll")" "$dist/"
done
cp -r "$build/bin/tcl" "$build/bin/tk" "$dist/"
# config/ and assets/ (the font among them) as the build laid them beside the program.
cp -r "$build/bin/config" "$build/bin/assets" "$dist/"
(cd "$repo/dist" && rm -f PinemothFree-win64.zip && zip -qr -9 PinemothFree-win64.zip PinemothFree-win64)
megabytes() { awk -v bytes="$1" 'BEGIN { printf "%.1f MB", bytes / 1048576 }'; }
log "program folder: $dist ($(megabytes "$(du -sb "$dist" | cut -f1)"))"
log "zip: $repo/dist/PinemothFree-win64.zip ($(megabytes "$(stat -c %s "$repo/dist/PinemothFree-win64.zip")"))"
