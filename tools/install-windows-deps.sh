#!/usr/bin/env bash
# Installs what the Windows cross build and its wine tests need on Debian 12 (make windows runs it;
# the Linux build does not need it). Quick and silent when all is present.
set -euo pipefail

packages=(
  # mingw-w64's GCC with posix threads (std::thread, std::mutex)
  g++-mingw-w64-x86-64-posix
  # 64-bit wine runs the test programs
  wine wine64
  # the program's icon is drawn from the product mark
  librsvg2-bin
  # tools/windows-deps.sh unpacks Debian's packages and sources
  dpkg-dev
  # make package-windows builds the MSI with wixl
  wixl
  # the TLS test's servers on loopback
  openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
