"""File paths from Python.

A path with an embedded NUL byte names a file that cannot be the one opened
(the C library stops at the NUL), so every function that opens a file refuses
it before any work, as Python's open() does.

A path that is not a regular file is refused at once, before anything is read:
a FIFO would block the open until a writer comes (load_naif_lsk holds the
interpreter lock meanwhile, so every thread would freeze), /dev/zero never
ends and a directory reads as an error. Each such call runs in a child
process with a deadline, so that a call that blocks fails the test instead of
hanging the suite.

A path that is not a regular file, or that cannot be opened, is refused naming
the path; one that cannot be opened also names the system's reason, the errno
that Python's own open() of the same path meets."""

import errno
import os
import socket
import subprocess
import sys
import tempfile
import textwrap

import pytest
from quoted_text import quoted

import _tavri_native as tn

# Each function that opens a file, with the arguments after the path (a
# segment range of the first DE421 segment).
CALLS = [
    ("read_daf_catalog", ()),
    ("open_spk_kernel", ()),
    ("open_pck_kernel", ()),
    ("read_spk_chebyshev_segment_payload", (1, 10, True, 2)),
    ("load_spk_segment_evaluator", (1, 10, True, 2)),
    ("read_spk_type13_segment_payload", (1, 10, True)),
    ("load_naif_lsk", ()),
]
IDS = [c[0] for c in CALLS]

# Long enough for a child's start-up on a loaded 2-core machine under the
# sanitizers; a refusal itself takes microseconds.
DEADLINE_S = 60


def not_regular_message(name, path):
    if name == "load_naif_lsk":
        return "load_naif_lsk: not a regular file: " + path
    return "unable to open DAF file: " + path + ": not a regular file"


def real_file(name, data_dir, de421_path):
    return str(data_dir / "naif0012.tls") if name == "load_naif_lsk" else de421_path


@pytest.mark.parametrize("name, args", CALLS, ids=IDS)
def test_embedded_nul_is_refused(name, args, de421_path, data_dir):
    # The part before the NUL is a real, valid file: the call must not open it.
    with pytest.raises(ValueError) as excinfo:
        getattr(tn, name)(real_file(name, data_dir, de421_path) + "\0.ignored", *args)
    assert str(excinfo.value) == name + ": path must not contain a NUL byte"


CHILD = textwrap.dedent("""
    import sys
    import _tavri_native as tn
    name, path, args = sys.argv[1], sys.argv[2], eval(sys.argv[3])
    try:
        getattr(tn, name)(path, *args)
        print("returned")
    except Exception as e:
        print(type(e).__name__ + ": " + str(e))
""")


@pytest.fixture
def non_regular(tmp_path):
    fifo = tmp_path / "kernel.fifo"
    os.mkfifo(fifo)
    folder = tmp_path / "kernel.dir"
    folder.mkdir()
    link = tmp_path / "link-to-fifo.bsp"
    link.symlink_to(fifo)
    # A socket's path must fit in sun_path (108 bytes), which tmp_path may not.
    with tempfile.TemporaryDirectory(dir="/tmp") as short:
        socket_path = os.path.join(short, "kernel.sock")
        with socket.socket(socket.AF_UNIX) as listening:
            listening.bind(socket_path)
            yield {"FIFO": str(fifo), "/dev/zero": "/dev/zero", "directory": str(folder),
                   "symlink to a FIFO": str(link), "socket": socket_path}


@pytest.mark.parametrize("kind", ["FIFO", "/dev/zero", "directory", "symlink to a FIFO",
                                  "socket"])
@pytest.mark.parametrize("name, args", CALLS, ids=IDS)
def test_file_that_is_not_regular_is_refused_without_blocking(name, args, kind, non_regular):
    path = non_regular[kind]
    child = subprocess.Popen([sys.executable, "-c", CHILD, name, path, repr(args)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        out, err = child.communicate(timeout=DEADLINE_S)
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        pytest.fail(f"{name}({path!r}) still blocked after {DEADLINE_S} s")
    assert child.returncode == 0, err
    assert out.strip() == "RuntimeError: " + not_regular_message(name, path)


def outcome(call):
    try:
        result = call()
    except Exception as e:
        return type(e).__name__, str(e)
    return result if isinstance(result, (dict, list, tuple)) else type(result).__name__


@pytest.mark.parametrize("name, args", CALLS, ids=IDS)
def test_symlink_to_a_regular_file_is_followed(name, args, tmp_path, de421_path, data_dir):
    # The refusal judges the file that a path leads to: a kernel reached
    # through a symbolic link reads as the kernel itself.
    real = real_file(name, data_dir, de421_path)
    link = tmp_path / ("link-" + os.path.basename(real))
    link.symlink_to(real)
    if args:
        # The first segment of DE421 (type 2), in place of the dummy range.
        start_i, end_i = tn.read_daf_catalog(real)["summaries"][0]["descriptor"][6:8]
        args = (start_i, end_i) + args[2:]
    through_link = outcome(lambda: getattr(tn, name)(str(link), *args))
    assert through_link == outcome(lambda: getattr(tn, name)(real, *args))
    assert "unable to open" not in str(through_link)
    if name == "load_naif_lsk":
        assert tn.jd_utc_to_et_seconds_past_j2000(2451545.0) == 64.18392728473106


def unopenable_path(tmp_path, case):
    """A path that open() refuses, made for one case, as bytes."""
    folder = bytes(tmp_path)
    if case == "missing file":
        return folder + b"/absent.bsp"
    if case == "name that is not UTF-8":
        return folder + b"/absent-\xff\xc3.bsp"
    if case == "dangling symlink":
        os.symlink(folder + b"/nowhere.bsp", folder + b"/dangling.bsp")
        return folder + b"/dangling.bsp"
    if case == "symlink loop":
        os.symlink(folder + b"/loop-b.bsp", folder + b"/loop-a.bsp")
        os.symlink(folder + b"/loop-a.bsp", folder + b"/loop-b.bsp")
        return folder + b"/loop-a.bsp"
    if case == "empty path":
        return b""
    if case == "path longer than PATH_MAX":
        return folder + b"/d" * (os.pathconf("/", "PC_PATH_MAX") // 2 + 1)
    if case == "a component that is a file":
        open(folder + b"/file.bsp", "wb").close()
        return folder + b"/file.bsp/kernel.bsp"
    if case == "unreadable file":
        if os.geteuid() == 0:
            pytest.skip("root reads a file whatever its mode")
        open(folder + b"/unreadable.bsp", "wb").close()
        os.chmod(folder + b"/unreadable.bsp", 0)
        return folder + b"/unreadable.bsp"
    raise LookupError(case)


OPEN_FAILURES = [  # (case, the errno it stands for)
    ("missing file", errno.ENOENT),
    ("name that is not UTF-8", errno.ENOENT),
    ("dangling symlink", errno.ENOENT),
    ("symlink loop", errno.ELOOP),
    ("empty path", errno.ENOENT),
    ("path longer than PATH_MAX", errno.ENAMETOOLONG),
    ("a component that is a file", errno.ENOTDIR),
    ("unreadable file", errno.EACCES),
]


@pytest.mark.parametrize("case, expected_errno", OPEN_FAILURES, ids=[c[0] for c in OPEN_FAILURES])
@pytest.mark.parametrize("name, args", CALLS, ids=IDS)
def test_path_that_cannot_be_opened_is_refused_with_path_and_reason(tn, tmp_path, name, args,
                                                                     case, expected_errno):
    raw = unopenable_path(tmp_path, case)
    with pytest.raises(OSError) as python_open:
        open(raw, "rb")
    assert python_open.value.errno == expected_errno
    try:
        path = raw.decode("utf-8")  # as str where it can be, else as its bytes
    except UnicodeDecodeError:
        path = raw
    with pytest.raises(RuntimeError) as info:
        getattr(tn, name)(path, *args)
    reason = os.strerror(python_open.value.errno)
    if name == "load_naif_lsk":
        assert str(info.value) == "Could not open NAIF LSK: " + quoted(raw) + ": " + reason
    else:
        assert str(info.value) == "unable to open DAF file: " + quoted(raw) + ": " + reason
