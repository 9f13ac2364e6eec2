#!/usr/bin/env bash
# The installer under wine's msiexec, silently, in a prefix of its own: install, a newer package
# upgrading it in place, an older one refused, the installed program starting from its folder,
# and an uninstall that leaves nothing of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: installer_test.sh WORK_FOLDER}
mkdir -p "$work"
export KOVRA_WINE_PREFIX=$work/prefix KOVRA_WINE_TIMEOUT=120
drive=$KOVRA_WINE_PREFIX/drive_c
folder="$drive/Program Files/KOVRA"

fail() { echo "FAIL: $*" >&2; exit 1; }
wine_run() { bash "$root/tools/wine-run.sh" "$@"; }
# Z: is the build machine's root under wine.
msiexec() { local action=$1 package=$2 log=$work/$3.log; wine_run msiexec "$action" "Z:${package//\//\\}" /qn /l*v "Z:${log//\//\\}"; }
uninstall_entries() {
  # One line per installed KOVRA: its version.
  wine_run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { if (name == "KOVRA") print version; name = ""; version = "" }
         $1 == "DisplayName" { name = $3 } $1 == "DisplayVersion" { version = $3 }
         END { if (name == "KOVRA") print version }'
}
shortcuts() { find "$drive" -name 'KOVRA.lnk' -path '*Start Menu/Programs*'; }

# A prefix left with KOVRA in it by an interrupted run is made anew.
if [ -e "$folder" ] || [ -n "$(shortcuts 2>/dev/null)" ]; then rm -rf "$KOVRA_WINE_PREFIX"; fi

version=$(sed -n 's/^project(kovra VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
newer=${version%.*}.$((${version##*.} + 1))
bash "$root/tools/package-windows.sh" --version "$version" --output "$work/current.msi" >/dev/null
bash "$root/tools/package-windows.sh" --version "$newer" --output "$work/newer.msi" >/dev/null

echo "install $version"
msiexec /i "$work/current.msi" install || fail "msiexec /i ended with $? (log: $work/install.log)"
for file in kovra.exe WebView2Loader.dll licenses.txt WebView2-LICENSE.txt WebView2-NOTICE.txt; do
  [ -f "$folder/$file" ] || fail "$file is not installed"
done
cmp -s "$folder/kovra.exe" "$root/build/windows/kovra.exe" || fail "the installed kovra.exe is not the build's"
grep -q "WebView2Loader.dll, beside the program" "$folder/licenses.txt" || fail "licenses.txt lacks the Windows part"
[ "$(shortcuts | wc -l)" = 1 ] || fail "no single Start-menu entry KOVRA: $(shortcuts)"
[ "$(uninstall_entries)" = "$version" ] || fail "uninstall entries: '$(uninstall_entries)', expected $version"

echo "the installed program finds its loader"
out=$(unset DISPLAY WAYLAND_DISPLAY; wine_run "C:\\Program Files\\KOVRA\\kovra.exe" 2>&1) && fail "kovra.exe started without a runtime"
grep -q "此电脑未安装 WebView2 运行时" <<<"$out" || fail "kovra.exe said: $out"

echo "upgrade to $newer"
msiexec /i "$work/newer.msi" upgrade || fail "msiexec /i of the newer package ended with $? (log: $work/upgrade.log)"
[ "$(uninstall_entries)" = "$newer" ] || fail "after the upgrade: '$(uninstall_entries)', expected only $newer"
[ "$(shortcuts | wc -l)" = 1 ] || fail "after the upgrade: $(shortcuts)"

echo "an older package is refused"
if msiexec /i "$work/current.msi" downgrade; then fail "the older package installed over the newer one"; fi
[ "$(uninstall_entries)" = "$newer" ] || fail "after the refused downgrade: '$(uninstall_entries)'"

echo "uninstall"
msiexec /x "$work/newer.msi" uninstall || fail "msiexec /x ended with $? (log: $work/uninstall.log)"
[ ! -e "$folder" ] || fail "left behind: $(ls -A "$folder")"
[ -z "$(shortcuts)" ] || fail "Start-menu entry left: $(shortcuts)"
[ -z "$(uninstall_entries)" ] || fail "uninstall entry left"
! wine_run reg query 'HKLM\Software\KOVRA' >/dev/null 2>&1 || fail "HKLM\\Software\\KOVRA left"
echo "installer: all passed"
