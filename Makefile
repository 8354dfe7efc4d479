# Two commands set everything up on a fresh Debian machine: `make run` and `make test`.
SHELL := /bin/bash

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# What the program needs to build and run.
PACKAGES := build-essential cmake pkg-config ninja-build qt6-base-dev qt6-pdf-dev \
	libqt6sql6-odbc libboost-dev libzip-dev libxlsxwriter-dev \
	libpugixml-dev libsqlite3-dev fonts-dejavu-core
# The dieline and the pallet drawing: Qt SVG writes their SVG; the tests read the exported files
# back with ezdxf, rsvg-convert and pdfinfo.
PACKAGES += qt6-svg-dev librsvg2-bin poppler-utils python3-ezdxf
# Qt's own Russian texts for its standard dialogs (qtbase_ru.qm).
PACKAGES += qt6-translations-l10n
# PostgreSQL: the client library the program links, and the server the tests start for themselves.
PACKAGES += libpq-dev postgresql
# Writers of the workbooks the import tests make (Debian's python: /usr/bin/python3).
PACKAGES += python3-openpyxl python3-xlwt
# What only the benchmarks need.
BENCH_PACKAGES := wrk nginx-light python3-openpyxl
# What only fuzzing needs: clang and its libFuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev
# What the package and its test need: `file` (CPack reads the dependencies of executables with
# it), the AppStream and desktop-entry validators, and Python for the test itself.
PACKAGES += file appstream desktop-file-utils python3
# What `make package-check` and CI need: lintian for the package, clang-format and clang for the
# checks of every source.
CI_PACKAGES := lintian clang-format clang
# CI builds with WERROR=ON: a warning fails the build.
WERROR ?= OFF
# ccache, when the machine has it, makes rebuilds in several build folders cheap.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Seconds each fuzz target runs under `make fuzz`.
FUZZ_SECONDS ?= 60

define install_missing
	@missing=$$(for p in $(1); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		export DEBIAN_FRONTEND=noninteractive; \
		$(SUDO) apt-get update -q && $(SUDO) apt-get install -y -q $$missing; \
	fi
endef

.PHONY: all run test bench fuzz deps bench-deps fuzz-deps build build-test format \
	ci-deps format-check build-clang package package-check

all: build

deps:
	$(call install_missing,$(PACKAGES))

bench-deps: deps
	$(call install_missing,$(BENCH_PACKAGES))

fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

ci-deps: deps
	$(call install_missing,$(CI_PACKAGES))

build: deps
	cmake -S . -B build -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTARA_TESTS=OFF \
		-DVELTARA_WERROR=$(WERROR)
	cmake --build build

run: build
	./build/veltara

build-test: deps
	cmake -S . -B build-test -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DVELTARA_SANITIZE=ON \
		-DVELTARA_WERROR=$(WERROR)
	cmake --build build-test

test: build-test
	cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

bench: bench-deps
	cmake -S . -B build-bench -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Release -DVELTARA_BENCH=ON -DVELTARA_TESTS=OFF
	cmake --build build-bench
	./bench/run build-bench

fuzz: fuzz-deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTARA_FUZZ=ON \
		-DVELTARA_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz --target fuzz_targets
	./tests/fuzz/run build-fuzz $(FUZZ_SECONDS)

format:
	find src tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# Fails on any source that `make format` would change.
format-check:
	find src tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run -Werror

# The program, its tests and its benchmarks once with clang, warnings as errors (nothing is run):
# a benchmark that no longer builds shows here, not at the next measurement.
build-clang: ci-deps
	cmake -S . -B build-clang -G Ninja $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DVELTARA_WERROR=ON \
		-DVELTARA_BENCH=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-clang

# The Debian package of the release build: build/veltara_<version>_<arch>.deb.
package: build
	cd build && cpack -G DEB

# lintian on the package (any error fails), and the hardening of the executable in it.
package-check: package ci-deps
	lintian --fail-on error --info build/veltara_*.deb
	tools/check_hardening.sh build/veltara
