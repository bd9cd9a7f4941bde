"""Finds the C++ test probes and benchmark drivers (programs and a test-only
extension module over native code that Python cannot reach) in the build
folder that made the installed module.

CMake builds them beside the module when its option TAVRI_NATIVE_BUILD_PROBES
is on (scripts/setup.sh and scripts/build.sh turn it on; a plain
`pip install .` leaves it off), with the module's own compiler flags and linked
against the same tavri_core static library, into <build folder>/probes. The
installed module is a stripped copy of the one in its build folder; both carry
the same GNU build ID, which is how the folder is recognised.
"""

import functools
import importlib.util
import pathlib
import struct
import sysconfig

from .paths import ROOT

BUILD_ROOT = ROOT / "build"
HOW_TO_BUILD = ("build them with sh scripts/build.sh (or sh scripts/setup.sh), or with "
                "pip install --no-build-isolation -C cmake.define.TAVRI_NATIVE_BUILD_PROBES=ON .")

# ELF constants: section type of notes, and the note type of the GNU build ID.
SHT_NOTE = 7
NT_GNU_BUILD_ID = 3


def gnu_build_id(path):
    """The GNU build ID of a 64-bit little-endian ELF file, as bytes, or None."""
    data = pathlib.Path(path).read_bytes()
    if data[:6] != b"\x7fELF\x02\x01":
        return None
    section_offset, = struct.unpack_from("<Q", data, 0x28)
    entry_size, count = struct.unpack_from("<HH", data, 0x3A)
    for i in range(count):
        header = section_offset + i * entry_size
        section_type, = struct.unpack_from("<I", data, header + 4)
        if section_type != SHT_NOTE:
            continue
        offset, size = struct.unpack_from("<QQ", data, header + 0x18)
        end = offset + size
        while offset + 12 <= end:
            name_size, desc_size, note_type = struct.unpack_from("<III", data, offset)
            name_start = offset + 12
            desc_start = name_start + (name_size + 3) // 4 * 4
            if note_type == NT_GNU_BUILD_ID and data[name_start:name_start + name_size] == b"GNU\0":
                return data[desc_start:desc_start + desc_size]
            offset = desc_start + (desc_size + 3) // 4 * 4
    return None


@functools.lru_cache(maxsize=None)
def module_build_dir():
    """The folder under build/ whose module is the one Python imports."""
    import _tavri_native

    installed = pathlib.Path(_tavri_native.__file__)
    wanted = gnu_build_id(installed)
    if wanted is None:
        raise RuntimeError(f"native_build: {installed} carries no GNU build ID to find its "
                           "build folder by")
    for candidate in sorted(BUILD_ROOT.glob(f"*/{installed.name}")):
        if gnu_build_id(candidate) == wanted:
            return candidate.parent
    raise RuntimeError(f"native_build: no folder under {BUILD_ROOT} holds the build of the "
                       f"installed {installed}; {HOW_TO_BUILD}")


def cmake_cache_value(name):
    """The value of the CMake cache entry `name` in the installed module's
    build, or "" where the entry is not set."""
    cache = module_build_dir() / "CMakeCache.txt"
    for line in cache.read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    return ""


def build_type():
    """CMAKE_BUILD_TYPE of the installed module's build (Release, Debug...)."""
    return cmake_cache_value("CMAKE_BUILD_TYPE")


def probe_path(name):
    """Path of the probe or driver `name` (a CMake target of that name) built
    beside the installed module."""
    path = module_build_dir() / "probes" / name
    if not path.exists():
        raise RuntimeError(f"native_build: {path} does not exist: the module in "
                           f"{module_build_dir()} was built without the C++ test probes; "
                           f"{HOW_TO_BUILD}")
    return path


def load_probe_module(name):
    """Imports the test-only extension module `name` built beside the module."""
    path = probe_path(name + sysconfig.get_config_var("EXT_SUFFIX"))
    import_spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(import_spec)
    import_spec.loader.exec_module(module)
    return module
