#!/usr/bin/env bash
# Installs what building, running and testing KOVRA needs on Debian 12. Quick and silent when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver libsecret-1-dev
  libcurl4-openssl-dev libssl-dev libbrotli-dev brotli nlohmann-json3-dev libgtest-dev
  clang libclang-rt-14-dev
  # make lint and make format (run-clang-tidy comes with clang-tidy)
  clang-format clang-tidy
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools imagemagick jwm
  # a desktop notification service for the native notification test
  dunst
  chromium fonts-noto-cjk nodejs npm curl python3 openssl
  # make package (icons, dpkg-shlibdeps) and the package's checks
  dpkg-dev file librsvg2-bin desktop-file-utils appstream lintian x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The machine's own Node.js may come from outside Debian; keep it when it is new enough.
if command -v node >/dev/null && node -e 'process.exit(+process.versions.node.split(".")[0] >= 20 ? 0 : 1)'; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]}"
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.kovra-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
