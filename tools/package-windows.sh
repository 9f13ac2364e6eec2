#!/usr/bin/env bash
# Builds the Windows installer from what `make windows` left in build/windows:
#   build/KOVRA_<version>_x64_zh-CN.msi
# with the program, the web view's loader, the licence files, a Start-menu entry and the icon.
# Options (for the installer tests): --version V (default: the project's), --output FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
windows=$root/build/windows
version=$(sed -n 's/^project(kovra VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
output=""
while (($#)); do
  case $1 in
    --version) version=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    *) echo "package-windows: unknown option $1" >&2; exit 2 ;;
  esac
done
# Windows Installer compares the first three fields, each within its bounds.
[[ $version =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,5})$ ]] && ((BASH_REMATCH[1] <= 255 && BASH_REMATCH[2] <= 255 && BASH_REMATCH[3] <= 65535)) ||
  { echo "package-windows: version '$version' is not major.minor.build within 255.255.65535" >&2; exit 2; }
output=${output:-$root/build/KOVRA_${version}_x64_zh-CN.msi}

for file in "$windows/kovra.exe" "$windows/WebView2Loader.dll" "$windows/cmake/generated/kovra.ico"; do
  [ -f "$file" ] || { echo "package-windows: $file is missing: run make windows" >&2; exit 1; }
done

stage=$(mktemp -d "$windows/package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
# One licence file: the program's (as the Debian package states it), then what the Windows
# program carries besides; Windows line ends for Notepad.
cat "$root/packaging/linux/copyright" <(echo) "$root/packaging/windows/licenses-windows.txt" | sed 's/$/\r/' >"$stage/licenses.txt"

# wixl takes sources relative to the description's folder only: everything is staged beside it.
sdk=$windows/deps/webview2
cp "$root/packaging/windows/kovra.wxs" "$windows/kovra.exe" "$windows/WebView2Loader.dll" \
  "$windows/cmake/generated/kovra.ico" "$stage/"
cp "$sdk/LICENSE.txt" "$stage/WebView2-LICENSE.txt"
cp "$sdk/NOTICE.txt" "$stage/WebView2-NOTICE.txt"
wixl --arch x64 --output "$output" -D Version="$version" "$stage/kovra.wxs"
echo "$output"
