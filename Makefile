# KOVRA: `make run` and `make test` work on a fresh Debian 12 machine; the rest are conveniences.
SHELL := /bin/bash
BUILD := build
CMAKE_DIR := $(BUILD)/cmake
JOBS ?= 2

.PHONY: deps build build-demo package run test lint format test-host test-sanitize fuzz test-unit test-browser test-native soak bench dev clean \
	deps-windows windows package-windows test-windows

deps:
	@bash tools/install-deps.sh

# Release build: no credential is compiled in.
build: deps
	@cmake -S . -B $(CMAKE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(CMAKE_DIR) -j $(JOBS)

# The Debian package build/kovra_<version>_<arch>.deb (CPack; dependencies from dpkg-shlibdeps).
package: build
	@cmake --build $(CMAKE_DIR) --target package

# The Windows build (docs/windows.md): mingw-w64 cross build in build/windows/cmake, its libraries
# built once into build/windows/deps, the program build/windows/kovra.exe, tests under wine.
WINDOWS_DIR := $(BUILD)/windows
deps-windows: deps
	@bash tools/install-windows-deps.sh
	@bash tools/windows-deps.sh

windows: deps-windows
	@[ -f $(CMAKE_DIR)/CMakeCache.txt ] || cmake -S . -B $(CMAKE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(CMAKE_DIR) --target kovra_embed
	@cmake -S . -B $(WINDOWS_DIR)/cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw64.cmake \
	  -DKOVRA_EMBED=$(CURDIR)/$(CMAKE_DIR)/kovra_embed -DKOVRA_OUTPUT_DIR=$(CURDIR)/$(WINDOWS_DIR) >/dev/null
	@cmake --build $(WINDOWS_DIR)/cmake -j $(JOBS)

# The Windows installer build/KOVRA_<version>_x64_zh-CN.msi (wixl; packaging/windows/).
package-windows: windows
	@bash tools/package-windows.sh

test-windows: windows
	@ctest --test-dir $(WINDOWS_DIR)/cmake --output-on-failure

run: deps
	@bash tools/run-demo.sh

test: package
	@bash tools/run-tests.sh

# The lints (tools/lint.sh): C++ (build/cmake's compile commands), then TypeScript and Vue with the import rules.
lint: build
	@bash tools/lint.sh

# Lays the sources out as .clang-format and .prettierrc.json say.
format: deps
	@bash tools/lint-cpp.sh --format
	@bash tools/lint-web.sh --format

test-host: build
	@ctest --test-dir $(CMAKE_DIR) -LE native --output-on-failure

# The host tests under AddressSanitizer + UndefinedBehaviorSanitizer, built by clang in build/sanitize.
test-sanitize: deps
	@bash tools/sanitize-build.sh ctest

# Every libFuzzer target for 60 s (FUZZ_SECONDS=n to change); make test runs them for 5 s each.
FUZZ_SECONDS ?= 60
fuzz: deps
	@bash tools/sanitize-build.sh
	@bash tools/fuzz.sh $(FUZZ_SECONDS)

test-unit: deps
	@npx vitest run

test-browser: build
	@npx vitest run --config e2e/browser/vitest.config.ts

test-native: package
	@bash tools/with-desktop.sh npx vitest run --config e2e/native/vitest.config.ts

# The full soak: 20 server restarts and 1,000 injected faults with the task board open
# (`make test` runs a short form of it with the browser suite).
soak: build
	@KOVRA_SOAK=full npx vitest run --config e2e/browser/vitest.config.ts e2e/browser/soak.test.ts

bench: build
	@bash bench/run.sh

dev: deps
	@npx vite

clean:
	rm -rf $(BUILD)
