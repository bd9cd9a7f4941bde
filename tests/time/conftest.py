"""Fixtures of the time tests: the IERS 2010 nutation tables as the rows that
set_nutation_2000a_tables takes."""

import pathlib

import pytest

DATA_DIR = pathlib.Path(__file__).resolve().parents[1] / "data"


def read_iers_nutation_table(path):
    """Rows [sin_coefficient, cos_coefficient, 14 multipliers] of an IERS 2010
    table 5.3a or 5.3b, and the count of its j = 0 rows.

    Both tables give the sine coefficient first: 5.3a as A_i (sin) then A"_i
    (cos), 5.3b as B"_i (sin) then B_i (cos). The j = 0 block comes first, then
    the j = 1 block; each block header states its number of terms.
    """
    blocks = {}
    current = None
    for line in pathlib.Path(path).read_text().splitlines():
        if line.startswith("j ="):
            j = int(line.split()[2])
            declared = int(line.split("=")[2])
            current = blocks.setdefault(j, (declared, []))[1]
            continue
        fields = line.split()
        if current is not None and len(fields) == 17 and fields[0].isdigit():
            current.append([float(fields[1]), float(fields[2])] + [int(x) for x in fields[3:]])
    assert sorted(blocks) == [0, 1]
    for declared, rows in blocks.values():
        assert len(rows) == declared
    return blocks[0][1] + blocks[1][1], len(blocks[0][1])


def iers_tables():
    ls_terms, ls_j0 = read_iers_nutation_table(DATA_DIR / "tab5.3a.txt")
    pl_terms, pl_j0 = read_iers_nutation_table(DATA_DIR / "tab5.3b.txt")
    return ls_terms, pl_terms, ls_j0, pl_j0


@pytest.fixture(scope="session")
def iers_nutation_tables():
    """(ls_terms, pl_terms, ls_j0_count, pl_j0_count) from tables 5.3a and 5.3b."""
    return iers_tables()


@pytest.fixture
def iers_series(tn, iers_nutation_tables):
    """The IERS 2010 series registered in the module (and again after the test,
    so that a test which registers its own tables leaves the real ones behind)."""
    tn.set_nutation_2000a_tables(*iers_nutation_tables)
    yield iers_nutation_tables
    tn.set_nutation_2000a_tables(*iers_nutation_tables)


ROOT = pathlib.Path(__file__).resolve().parents[2]
PROBE_SOURCE = pathlib.Path(__file__).resolve().parent / "native_probe.cpp"


def find_native_library():
    """libtavri_core.a of the last build (build/<wheel tag>/), or None."""
    candidates = sorted((ROOT / "build").glob("*/libtavri_core.a"),
                        key=lambda p: p.stat().st_mtime, reverse=True)
    return candidates[0] if candidates else None


def build_native_probe(dest_dir):
    """Compiles native_probe.cpp against the built native library with the
    module's own floating-point flags and imports it from dest_dir."""
    import importlib.util
    import subprocess
    import sysconfig

    import pybind11

    library = find_native_library()
    if library is None:
        raise RuntimeError("no built libtavri_core.a under build/; run scripts/setup.sh")
    target = pathlib.Path(dest_dir) / ("_native_probe" + sysconfig.get_config_var("EXT_SUFFIX"))
    command = [
        "c++", "-std=c++20", "-O2", "-ffp-contract=off", "-fno-fast-math", "-fPIC", "-shared",
        "-fvisibility=hidden", "-fopenmp",
        "-I", str(ROOT / "src"), "-I", pybind11.get_include(),
        "-I", sysconfig.get_paths()["include"],
        str(PROBE_SOURCE), str(library), "-o", str(target),
    ]
    subprocess.run(command, check=True, capture_output=True, text=True)
    spec = importlib.util.spec_from_file_location("_native_probe", target)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@pytest.fixture(scope="session")
def probe(tmp_path_factory):
    """The test-only module over the native precession routines."""
    return build_native_probe(tmp_path_factory.mktemp("native_probe"))
