#!/usr/bin/env bash
# Fetches and builds the Windows build's libraries into build/windows/deps (once; a stamp per
# library records the pinned version it was built from):
#   nlohmann-json  Debian's header package
#   GoogleTest     Debian's source package (what /usr/src/googletest holds), built with mingw-w64
#   Brotli         from Debian's source package of the Linux build's version: the decoder for the
#                  program, the encoder for the serving tests
#   WebView2 SDK   the NuGet package Microsoft.Web.WebView2, restored by the .NET SDK: its headers,
#                  the x64 WebView2Loader.dll that ships beside the program, its licence files
# Packages come from Debian's archive as this machine reaches it: its URLs are read from apt's own
# configuration at run time and written to a source list that only this script uses, so the
# system's apt state is neither read for versions nor changed.
set -euo pipefail
cd "$(dirname "$0")/.."

NLOHMANN_JSON_VERSION=3.11.2-2
GOOGLETEST_VERSION=1.12.1-0.2
# The Linux build links libbrotli-dev 1.0.9-2+deb12u1 (a decoder fix from the security archive).
BROTLI_VERSION=1.0.9-2+deb12u1
# When the security archive does not serve its source, the release's source is built instead.
BROTLI_RELEASE_VERSION=1.0.9-2
WEBVIEW2_VERSION=1.0.4314.35

root=$PWD
deps=$root/build/windows/deps
apt_dir=$root/build/windows/apt
fetch=$root/build/windows/fetch
toolchain=$root/cmake/toolchain-mingw64.cmake
mkdir -p "$deps" "$fetch"

log() { echo "windows-deps: $*" >&2; }
stamp_ok() { [ -f "$deps/$1.version" ] && [ "$(cat "$deps/$1.version")" = "$2" ]; }

# A private apt configuration: one for all suites, one without the security suite (apt takes a
# source's files from the first index that lists them, so the release's files must not be looked
# for in the security pool).
apt_config() {
  local name=$1 suites=$2 dir=$apt_dir/$1
  [ -f "$dir/ready" ] && { echo "$dir"; return; }
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  # "500 <uri> bookworm-security/main amd64 Packages" lines name the archives apt uses here.
  apt-cache policy | awk -v suites="$suites" '
    $1 ~ /^[0-9]+$/ && $3 ~ ("^(" suites ")/main$") {
      split($3, s, "/")
      for (t = 0; t < 2; t++)
        printf "%s [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n", (t ? "deb-src" : "deb"), $2, s[1]
    }' | sort -u >"$dir/sources.list"
  [ -s "$dir/sources.list" ] || { log "apt knows no Debian bookworm archive on this machine"; exit 1; }
  apt-get $(apt_options "$dir") update -qq >&2
  touch "$dir/ready"
  echo "$dir"
}
apt_options() {
  echo "-o Dir::Etc::SourceList=$1/sources.list -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists=$1/lists" \
    "-o Dir::Cache=$1/cache -o Dir::State::Status=/dev/null -o APT::Sandbox::User=root -qq"
}

# Unpacks the binary package name=version into $fetch/name.
fetch_package() {
  local name=$1 version=$2 dir
  dir=$(apt_config all 'bookworm|bookworm-updates|bookworm-security')
  rm -rf "$fetch/$name" && mkdir -p "$fetch/$name"
  (cd "$fetch" && apt-get $(apt_options "$dir") download "$name=$version" >&2)
  dpkg-deb -x "$fetch/${name}_${version//:/%3a}_all.deb" "$fetch/$name"
}

# Configures and builds `targets` of the CMake project in `src` with the mingw-w64 toolchain;
# the output goes to a log shown only on failure.
cmake_cross() {
  local src=$1 build=$2 targets=$3; shift 3
  { cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$deps" "$@" && cmake --build "$build" --target $targets; } >"$build.log" 2>&1 ||
    { tail -40 "$build.log" >&2; exit 1; }
}

if ! stamp_ok nlohmann-json "$NLOHMANN_JSON_VERSION"; then
  log "nlohmann-json $NLOHMANN_JSON_VERSION"
  fetch_package nlohmann-json3-dev "$NLOHMANN_JSON_VERSION"
  mkdir -p "$deps/include" && rm -rf "$deps/include/nlohmann"
  cp -r "$fetch/nlohmann-json3-dev/usr/include/nlohmann" "$deps/include/"
  echo "$NLOHMANN_JSON_VERSION" >"$deps/nlohmann-json.version"
fi

if ! stamp_ok googletest "$GOOGLETEST_VERSION"; then
  log "GoogleTest $GOOGLETEST_VERSION"
  fetch_package googletest "$GOOGLETEST_VERSION"
  cmake_cross "$fetch/googletest/usr/src/googletest" "$fetch/googletest-build" install -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  echo "$GOOGLETEST_VERSION" >"$deps/googletest.version"
fi

# Unpacks Brotli's source at `version` into $fetch/brotli-src; fails when the archive does not serve it.
fetch_brotli_source() {
  local version=$1 suites=$2 dir
  dir=$(apt_config "$3" "$suites")
  rm -rf "$fetch/brotli" && mkdir -p "$fetch/brotli"
  (cd "$fetch/brotli" && apt-get $(apt_options "$dir") source "brotli=$version") >"$fetch/brotli-$version.log" 2>&1 ||
    { sed 's/^/  /' "$fetch/brotli-$version.log" >&2; return 1; }
  mv "$fetch/brotli/brotli-1.0.9" "$fetch/brotli-src"
}

if ! stamp_ok brotli "$BROTLI_VERSION" && ! stamp_ok brotli "$BROTLI_RELEASE_VERSION"; then
  rm -rf "$fetch/brotli-src" "$fetch/brotli-build"
  built=$BROTLI_VERSION
  if ! fetch_brotli_source "$BROTLI_VERSION" 'bookworm|bookworm-updates|bookworm-security' all; then
    built=$BROTLI_RELEASE_VERSION
    log "WARNING: the archive does not serve the source of brotli $BROTLI_VERSION (the Linux build's version);"
    log "WARNING: building the release's $BROTLI_RELEASE_VERSION, which lacks that version's decoder fix."
    log "WARNING: the decoder only reads the file table this build embeds, never outside data."
    fetch_brotli_source "$BROTLI_RELEASE_VERSION" 'bookworm|bookworm-updates' release
  fi
  log "Brotli $built"
  cmake_cross "$fetch/brotli-src" "$fetch/brotli-build" "brotlicommon-static brotlidec-static brotlienc-static" \
    -DBROTLI_DISABLE_TESTS=ON
  mkdir -p "$deps/include" "$deps/lib" && rm -rf "$deps/include/brotli"
  cp -r "$fetch/brotli-src/c/include/brotli" "$deps/include/"
  for part in common dec enc; do cp "$fetch/brotli-build/libbrotli$part-static.a" "$deps/lib/"; done
  echo "$built" >"$deps/brotli.version"
fi

# The WebView2 SDK through the .NET SDK's own restore: a project that only references the package,
# restored into a package folder of ours (NuGet checks the package's signature and hash), with the
# machine's configured NuGet source. Nothing of .NET is built or shipped.
if ! stamp_ok webview2 "$WEBVIEW2_VERSION"; then
  log "WebView2 SDK $WEBVIEW2_VERSION"
  command -v dotnet >/dev/null || { log "the .NET SDK (dotnet) is needed to restore the WebView2 SDK"; exit 1; }
  project=$fetch/webview2-restore
  rm -rf "$project" && mkdir -p "$project"
  cat >"$project/restore.csproj" <<PROJECT
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageReference Include="Microsoft.Web.WebView2" Version="[$WEBVIEW2_VERSION]" /></ItemGroup>
</Project>
PROJECT
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_CLI_HOME=$fetch/dotnet-home \
    dotnet restore "$project/restore.csproj" --packages "$fetch/nuget" >"$project.log" 2>&1 ||
    { tail -20 "$project.log" >&2; exit 1; }
  package=$fetch/nuget/microsoft.web.webview2/$WEBVIEW2_VERSION
  sdk=$deps/webview2
  rm -rf "$sdk" && mkdir -p "$sdk/include" "$sdk/x64"
  cp "$package/build/native/include/WebView2.h" "$package/build/native/include/WebView2EnvironmentOptions.h" "$sdk/include/"
  cp "$package/build/native/x64/WebView2Loader.dll" "$sdk/x64/"
  cp "$package/LICENSE.txt" "$package/NOTICE.txt" "$sdk/"
  echo "$WEBVIEW2_VERSION" >"$deps/webview2.version"
fi
