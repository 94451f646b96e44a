#!/usr/bin/env bash
# The Python module's tests as a user meets the module: a virtual
# environment of Debian's Python with the system's packages (NumPy, Pillow,
# pytest), pip install of the repository without the package index (the
# module built in the build folder given, already configured), then pytest.
#
#   run_pytest.sh BUILD SOURCE PYFIXTURES MKDEMO CLI [PYTEST ARGS...]
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2")
export TOVREL_PYFIXTURES=$(realpath "$3") TOVREL_MKDEMO=$(realpath "$4") TOVREL_CLI=$(realpath "$5")
shift 5
work=$(mktemp -d "${TMPDIR:-/tmp}/tovrel-python.XXXXXX")
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
TOVREL_PYTHON_BUILD="$build" PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 \
  "$work/venv/bin/pip" install --quiet --no-cache-dir "$source"
export TOVREL_SOURCE="$source"
cd "$work"
status=0
"$work/venv/bin/python" -m pytest -p no:cacheprovider -q "$source/tests/python" "$@" || status=$?
# pytest's 5 is "no tests were collected": the suite lost its tests.
if [ "$status" = 5 ]; then
  echo "run_pytest.sh: pytest collected no tests from $source/tests/python" >&2
  exit 1
fi
exit "$status"
