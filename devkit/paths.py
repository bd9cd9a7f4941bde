"""Where the shared data lives: the files kept in devkit/data, and the files
written once under build/data and then reused."""

import os
import pathlib
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
DATA_DIR = ROOT / "devkit" / "data"
# NAIF's leap-seconds kernel and the IERS 2010 Conventions' tables 5.3a
# (luni-solar) and 5.3b (planetary) of the nutation series.
NAIF0012_TLS = DATA_DIR / "naif0012.tls"
IERS_TABLE_5_3A = DATA_DIR / "tab5.3a.txt"
IERS_TABLE_5_3B = DATA_DIR / "tab5.3b.txt"
# build/ is not under version control: a fresh clone writes these on its first run.
FIXTURE_DIR = ROOT / "build" / "data"


def ensure_file(path, write):
    """Returns path, first calling write(temporary name) if it is missing.

    write gets a name in path's folder where no file exists yet (CSPICE's
    writers refuse an existing file) and creates the whole file there; that
    file then replaces path in one rename, so that an interrupted run or a
    concurrent one never leaves a partial file at path.
    """
    path = pathlib.Path(path)
    if path.exists():
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    fd, tmp_name = tempfile.mkstemp(dir=path.parent, suffix=path.suffix)
    os.close(fd)
    os.unlink(tmp_name)
    try:
        write(tmp_name)
        os.replace(tmp_name, path)
    finally:
        if os.path.exists(tmp_name):
            os.unlink(tmp_name)
    return path
