#!/usr/bin/env bash
# Checks the Windows program folder as scripts/build-windows.sh lays it out, with the tools of the
# build machine (no Wine):
#   - every DLL that a shipped binary imports is in the folder or is a DLL of Windows itself, and
#     every shipped DLL is imported, directly or through another one, by app_free.exe;
#   - every shipped binary is stripped;
#   - app_free.exe carries the icon, its version information and its manifest;
#   - the private Persian font is there, under the family name that Windows knows it by;
#   - a Windows build without that font fails instead of shipping a folder without it.
# Usage: windows_package_test.sh <program folder> <Windows build folder>
set -uo pipefail
folder=$1
build=$2
repo="$(cd "$(dirname "$0")/../.." && pwd)"
objdump=x86_64-w64-mingw32-objdump
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
lower() { tr '[:upper:]' '[:lower:]'; }

# DLLs that every Windows since 7 has in its system folder.
system_dlls=" $(echo advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll dwmapi.dll gdi32.dll imm32.dll \
  iphlpapi.dll kernel32.dll msimg32.dll msvcrt.dll netapi32.dll ntdll.dll ole32.dll oleaut32.dll rpcrt4.dll \
  secur32.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll) "

imports_of() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | lower; }

# ---- imports ----
shipped=$(find "$folder" -maxdepth 1 -type f -iname '*.dll' -printf '%f\n' | lower | sort)
binaries=$(find "$folder" -type f \( -iname '*.dll' -o -iname '*.exe' \) | sort)
nested=$(find "$folder" -mindepth 2 -type f \( -iname '*.dll' -o -iname '*.exe' \))
[ -z "$nested" ] || fail "binaries outside the program's own folder, which the loader never looks in: $nested"
while read -r binary; do
  for import in $(imports_of "$binary"); do
    if ! grep -qx "$import" <<<"$shipped" && [[ "$system_dlls" != *" $import "* ]]; then
      fail "$(basename "$binary") imports $import, which is neither in the folder nor a Windows DLL"
    fi
  done
done <<<"$binaries"
# The DLLs that the loader maps when app_free.exe starts.
reached=" "
pending=(app_free.exe)
while [ ${#pending[@]} -gt 0 ]; do
  name=${pending[0]}
  pending=("${pending[@]:1}")
  for import in $(imports_of "$folder/$name"); do
    if grep -qx "$import" <<<"$shipped" && [[ "$reached" != *" $import "* ]]; then
      reached+="$import "
      pending+=("$(find "$folder" -maxdepth 1 -iname "$import" -printf '%f\n')")
    fi
  done
done
for dll in $shipped; do
  [[ "$reached" == *" $dll "* ]] || fail "$dll is shipped, but nothing imports it"
done

# ---- stripped ----
while read -r binary; do
  if "$objdump" -h "$binary" | grep -q ' \.debug_'; then
    fail "$(basename "$binary") carries debugging sections"
  fi
  if ! "$objdump" -t "$binary" | grep -qx 'no symbols'; then
    fail "$(basename "$binary") carries a symbol table"
  fi
done <<<"$binaries"

# ---- resources of app_free.exe ----
exe="$folder/app_free.exe"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# wrestool gives the icon back as an .ico file, padded to the resources' alignment.
icon="$repo/assets/Pinemoth.ico"
wrestool -x -t 14 "$exe" 2>/dev/null | head -c "$(stat -c %s "$icon")" >"$scratch/icon.ico"
cmp -s "$scratch/icon.ico" "$icon" || fail "app_free.exe does not carry assets/Pinemoth.ico as its icon"
wrestool -x -t 16 --raw "$exe" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -c '[:print:]' '\n' |
  grep -v '^$' >"$scratch/version.txt"
version=$(sed -n 's/^project(pinemoth_free VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
for pair in "ProductName:Pinemoth Free" "FileDescription:Pinemoth Free: Smart Reel Selection" \
  "ProductVersion:$version" "FileVersion:$version" "OriginalFilename:app_free.exe"; do
  key=${pair%%:*}
  value=${pair#*:}
  grep -A1 -x "$key" "$scratch/version.txt" | tail -1 | grep -qxF "$value" ||
    fail "the version information has no $key \"$value\""
done
wrestool -x -t 24 --raw "$exe" >"$scratch/manifest.xml" 2>/dev/null
# The manifest as Windows reads it: well-formed XML, each setting in its own namespace.
/usr/bin/python3 - "$scratch/manifest.xml" <<'PY' || fail "the manifest lacks a setting (above)"
import sys
import xml.etree.ElementTree as tree

try:
    root = tree.parse(sys.argv[1]).getroot()
except (tree.ParseError, OSError) as error:
    sys.exit(f"the manifest is no XML: {error}")
v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
settings = f"{v3}application/{v3}windowsSettings/"
wanted = {
    "DPI awareness": (settings + "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware", "true"),
    "UTF-8 code page": (settings + "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}activeCodePage", "UTF-8"),
}
missing = [name for name, (path, text) in wanted.items()
           if not any((e.text or "").strip() == text for e in root.findall(path))]
controls = [e for e in root.findall(f"{v1}dependency/{v1}dependentAssembly/{v1}assemblyIdentity")
            if e.get("name") == "Microsoft.Windows.Common-Controls" and e.get("version") == "6.0.0.0"]
if not controls:
    missing.append("common controls 6")
for name in missing:
    print(f"manifest: no {name}")
sys.exit(1 if missing else 0)
PY

# ---- the private Persian font ----
font="$folder/assets/Vazir-Medium-FD.ttf"
if [ ! -f "$font" ]; then
  fail "assets/Vazir-Medium-FD.ttf is missing"
else
  /usr/bin/python3 - "$font" <<'PY' || fail "assets/Vazir-Medium-FD.ttf does not name its legacy family \"Vazir FD\""
import sys
from fontTools.ttLib import TTFont

names = {record.toUnicode() for record in TTFont(sys.argv[1])["name"].names if record.nameID == 1}
sys.exit(0 if names == {"Vazir FD"} else 1)
PY
fi
# The same configuration as the Windows build, but with the font file missing.
prefix=$(sed -n 's/^PINEMOTH_WINDOWS_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake -S "$repo" -B "$scratch/no-font" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
  -DPINEMOTH_WINDOWS_PREFIX="$prefix" \
  -DTCL_INCLUDE_PATH="$prefix/include" -DTK_INCLUDE_PATH="$prefix/include" \
  -DTCL_LIBRARY="$prefix/lib/libtcl86.dll.a" -DTK_LIBRARY="$prefix/lib/libtk86.dll.a" \
  -DPINEMOTH_BUILD_TESTS=OFF -DPINEMOTH_BUILD_BENCHMARKS=OFF \
  -DPINEMOTH_PERSIAN_FONT="$scratch/no-such-font.ttf" >"$scratch/no-font.log" 2>&1
status=$?
if [ "$status" -eq 0 ] || ! grep -q 'the Windows package needs it' "$scratch/no-font.log"; then
  fail "a Windows build without the Persian font did not fail (status $status)"
fi

if [ "$failures" -gt 0 ]; then
  echo "Windows package: $failures checks failed"
  exit 1
fi
echo "Windows package: every check passed"
