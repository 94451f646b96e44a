"""The PEP 517 build backend of the Python module tovrel, in the repository so
that pip needs nothing from the package index: it builds the module with the
project's CMake and writes the wheel with the standard library alone.

The module is built in the CMake build folder named by the environment
variable TOVREL_PYTHON_BUILD when it is set (a folder configured already, as
the tests' own build is: only what the module needs is built in it);
otherwise in a folder of its own, configured for this Python with the tests,
the window and the benchmarks left out. CMAKE_BUILD_PARALLEL_LEVEL sets the
jobs of the build (default: the number of processors).
"""

import base64
import hashlib
import os
import re
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

NAME = "tovrel"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODULE_TARGET = "_tovrel"


def _version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake:
        found = re.search(r"project\(\s*Tovrel\s+VERSION\s+([0-9.]+)", cmake.read())
    if not found:
        raise RuntimeError("CMakeLists.txt names no project version")
    return found.group(1)


def _tag():
    if sys.implementation.name != "cpython":
        raise RuntimeError("the module tovrel is built for CPython only, not " + sys.implementation.name)
    interpreter = "cp%d%d" % sys.version_info[:2]
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return interpreter, interpreter, platform


def _run(command):
    print("tovrel_build:", " ".join(command), file=sys.stderr, flush=True)
    subprocess.run(command, check=True, stdout=sys.stderr)


def _jobs():
    return os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)


def _build_module(build):
    """Builds the module in build (configured anew when it is not yet) and returns its package folder."""
    if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
        _run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DTOVREL_PYTHON=ON",
              "-DTOVREL_BUILD_TESTS=OFF", "-DTOVREL_BUILD_WINDOW=OFF", "-DTOVREL_BUILD_BENCH=OFF",
              "-DPYTHON_EXECUTABLE=" + sys.executable])
    _run(["cmake", "--build", build, "--target", MODULE_TARGET, "tovrel_python_files", "-j", _jobs()])
    package = os.path.join(build, "python", NAME)
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    if not os.path.isfile(os.path.join(package, MODULE_TARGET + suffix)):
        built = [f for f in os.listdir(package) if f.startswith(MODULE_TARGET)] if os.path.isdir(package) else []
        raise RuntimeError(
            "the build folder %s holds no module for this Python (%s, its modules end in %s; found: %s): "
            "configure it with -DTOVREL_PYTHON=ON -DPYTHON_EXECUTABLE=%s, or unset TOVREL_PYTHON_BUILD"
            % (build, sys.executable, suffix, ", ".join(built) or "none", sys.executable))
    return package


def _metadata(version):
    lines = ["Metadata-Version: 2.1", "Name: " + NAME, "Version: " + version,
             "Summary: LOD archives, DEF sprites and LOD images decoded exactly as Tovrel's BMP export writes them",
             "Requires-Python: >=3.9"]
    # NumPy (and Pillow, for to_pil) come from the system, not from the
    # package index: naming them here would send pip wheel looking for them.
    return "\n".join(lines) + "\n"


def _wheel_file(tag):
    return "Wheel-Version: 1.0\nGenerator: tovrel_build\nRoot-Is-Purelib: false\nTag: %s-%s-%s\n" % tag


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return "%s,sha256=%s,%d" % (path, digest, len(data))


def _write_wheel(wheel_directory, package, version):
    tag = _tag()
    dist_info = "%s-%s.dist-info" % (NAME, version)
    wheel_name = "%s-%s-%s-%s-%s.whl" % ((NAME, version) + tag)
    files = []
    for name in sorted(os.listdir(package)):
        path = os.path.join(package, name)
        if os.path.isfile(path) and not name.endswith((".pyc", ".o")):
            with open(path, "rb") as f:
                files.append((NAME + "/" + name, f.read()))
    files.append((dist_info + "/METADATA", _metadata(version).encode("utf-8")))
    files.append((dist_info + "/WHEEL", _wheel_file(tag).encode("utf-8")))
    files.append((dist_info + "/top_level.txt", (NAME + "\n").encode("utf-8")))
    record = [_record_line(path, data) for path, data in files] + [dist_info + "/RECORD,,"]
    files.append((dist_info + "/RECORD", ("\n".join(record) + "\n").encode("utf-8")))
    target = os.path.join(wheel_directory, wheel_name)
    partial = target + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files:
            info = zipfile.ZipInfo(path, date_time=(2020, 1, 1, 0, 0, 0))
            info.external_attr = (0o755 if path.endswith(".so") else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    os.replace(partial, target)
    return wheel_name


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    given = os.environ.get("TOVREL_PYTHON_BUILD")
    if given:
        return _write_wheel(wheel_directory, _build_module(os.path.abspath(given)), version)
    with tempfile.TemporaryDirectory(prefix="tovrel-wheel-") as build:
        return _write_wheel(wheel_directory, _build_module(build), version)


# What a source archive leaves out: build folders, generated data, version control.
_NOT_SOURCES = re.compile(r"^(\.git|build[^/]*|demo|node_modules|__pycache__|.*\.egg-info)$")


def build_sdist(sdist_directory, config_settings=None):
    import tarfile

    base = "%s-%s" % (NAME, _version())
    target = os.path.join(sdist_directory, base + ".tar.gz")
    with tarfile.open(target + ".part", "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for folder, subfolders, names in os.walk(SOURCE):
            subfolders[:] = sorted(d for d in subfolders if not _NOT_SOURCES.match(d))
            for name in sorted(names):
                path = os.path.join(folder, name)
                sdist.add(path, arcname=base + "/" + os.path.relpath(path, SOURCE), recursive=False)
        info = tarfile.TarInfo(base + "/PKG-INFO")
        data = _metadata(_version()).encode("utf-8")
        info.size = len(data)
        import io

        sdist.addfile(info, io.BytesIO(data))
    os.replace(target + ".part", target)
    return base + ".tar.gz"
