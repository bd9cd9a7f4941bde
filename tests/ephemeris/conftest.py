"""Fixtures of the ephemeris tests: the kernel files of kernel_files.py."""

import pathlib
import shutil

import pytest
import spiceypy

from devkit.kernel_files import (PCK_FRAME_KERNEL, PCK_FRAME_NAME, byte_swapped,
                                 write_many_segments, write_pck, write_type3, write_type13)


@pytest.fixture(scope="session")
def kernel_dir(tmp_path_factory):
    return tmp_path_factory.mktemp("kernels")


def _made(kernel_dir, name, writer):
    path = kernel_dir / name
    if not path.exists():
        writer(path)
    return str(path)


@pytest.fixture(scope="session")
def type3_path(kernel_dir):
    return _made(kernel_dir, "type3.bsp", write_type3)


@pytest.fixture(scope="session")
def type13_path(kernel_dir):
    return _made(kernel_dir, "type13.bsp", write_type13)


@pytest.fixture(scope="session")
def pck_path(kernel_dir):
    return _made(kernel_dir, "type2.bpc", write_pck)


@pytest.fixture(scope="session")
def many_segments_path(kernel_dir):
    return _made(kernel_dir, "many.bsp", lambda p: write_many_segments(p, 30))


@pytest.fixture(scope="session")
def big_endian(kernel_dir):
    """Returns the path of the byte-swapped copy of a little-endian kernel."""

    def make(path):
        source = pathlib.Path(path)
        target = kernel_dir / f"big-{source.name}"
        if not target.exists():
            target.write_bytes(byte_swapped(source.read_bytes()))
        return str(target)

    return make


@pytest.fixture
def patched(tmp_path):
    """Returns a patched copy of a kernel: patch(path, edit) with edit(bytearray)."""

    def make(path, edit, name="patched.bsp"):
        data = bytearray(pathlib.Path(path).read_bytes())
        result = edit(data)
        target = tmp_path / name
        target.write_bytes(bytes(data if result is None else result))
        return str(target)

    return make


@pytest.fixture(scope="session")
def pck_frame_kernel(kernel_dir, pck_path):
    """Loads the PCK and its frame kernel into the CSPICE kernel pool."""
    fk = kernel_dir / "test_pa.tf"
    fk.write_text(PCK_FRAME_KERNEL)
    spiceypy.furnsh(str(fk))
    spiceypy.furnsh(pck_path)
    yield PCK_FRAME_NAME
    spiceypy.unload(pck_path)
    spiceypy.unload(str(fk))


@pytest.fixture
def copy_of(tmp_path):
    def make(path, name):
        target = tmp_path / name
        shutil.copyfile(path, target)
        return str(target)

    return make
