"""Where the test data lives: the files kept in tests/data, and the fixture
files written once under build/data and then reused."""

import os
import pathlib
import tempfile

PROJECT_ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA_DIR = PROJECT_ROOT / "tests" / "data"
# build/ is not under version control: a fresh clone writes these on its first run.
FIXTURE_DIR = PROJECT_ROOT / "build" / "data"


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
