#!/usr/bin/env bash
# Makes the Debian package from a build of its own that holds only what the
# package holds: tovrel-cli, the window tovrel, the icon, the manual pages and
# the changelog (no tests, no benchmarks, no test tools). The build folder is
# build-package/ (or the one given); the package is
# build-package/tovrel_VERSION_ARCH.deb.
#
#   ./scripts/package.sh [BUILD-FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
TOVREL_WINDOWS=no TOVREL_BROWSER=no ./scripts/setup.sh  # the Windows toolchain and the browser are for the tests
# cpack installs without building everything first: the targets below are all it needs.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_BUILD_TESTS=OFF -DTOVREL_BUILD_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target tovrel-cli tovrel tovrel-icon tovrel-manuals tovrel-changelog
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/tovrel_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package.sh: cpack wrote no $deb (see $build/cpack.log)" >&2; exit 1; }
echo "The package: $deb"
echo "Install it with: sudo apt-get install ./$deb"
