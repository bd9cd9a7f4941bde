"""The descriptor a kernel handle keeps open: close-on-exec, so that a child
process does not inherit it, the only descriptor of the kernel that the handle
holds, and closed by close().

/proc/self/fd is the oracle: each entry is a descriptor of the process, its
link the file it is open on. Each test opens a private copy of a kernel, so
that no other handle of the session holds a descriptor of the same file."""

import fcntl
import os
import subprocess
import sys
import textwrap

import pytest

from devkit.kernel_files import DAY, J2000
from devkit.native_build import probe_path

pytestmark = pytest.mark.skipif(not os.path.isdir("/proc/self/fd"), reason="needs /proc/self/fd")


def descriptors_of(path):
    out = []
    for name in os.listdir("/proc/self/fd"):
        try:
            if os.readlink(f"/proc/self/fd/{name}") == path:
                out.append(int(name))
        except OSError:  # the descriptor of the listing itself, closed by now
            pass
    return out


# The child reports which of its descriptors are open on the file.
CHILD = textwrap.dedent("""
    import os, sys
    found = []
    for name in os.listdir("/proc/self/fd"):
        try:
            if os.readlink("/proc/self/fd/" + name) == sys.argv[1]:
                found.append(int(name))
        except OSError:
            pass
    print(sorted(found))
""")


def child_descriptors_of(path):
    run = subprocess.run([sys.executable, "-c", CHILD, path], close_fds=False, check=True,
                         capture_output=True, text=True)
    return eval(run.stdout)


def first_use(kind, handle):
    """Reads a segment through the handle, as a caller would."""
    if kind == "spk":
        start_et, *_, data_type, start_i, end_i = handle.catalog()["summaries"][0]["descriptor"]
        handle.segment_position(start_i, end_i, data_type, start_et / DAY + J2000)
    else:
        start, _ = handle.coverage()
        handle.euler_angles(start)
    assert handle.segment_cache_size() == 1


KINDS = [("spk", "open_spk_kernel", "type3_path"), ("pck", "open_pck_kernel", "pck_path")]


@pytest.mark.parametrize("kind, opener, fixture", KINDS, ids=[k[0] for k in KINDS])
def test_kernel_descriptor_is_close_on_exec_and_closed_by_close(tn, request, copy_of, kind,
                                                                  opener, fixture):
    path = os.path.realpath(copy_of(request.getfixturevalue(fixture), "private-" + kind))
    assert descriptors_of(path) == []
    handle = getattr(tn, opener)(path)
    first_use(kind, handle)
    # One descriptor, the one opened with O_CLOEXEC: the catalog and the
    # segment were read through it, and no second one was opened.
    [fd] = descriptors_of(path)
    assert fcntl.fcntl(fd, fcntl.F_GETFD) & fcntl.FD_CLOEXEC
    assert child_descriptors_of(path) == []
    # The probe sees an inherited descriptor when there is one.
    inheritable = os.open(path, os.O_RDONLY)
    try:
        os.set_inheritable(inheritable, True)
        assert child_descriptors_of(path) == [inheritable]
    finally:
        os.close(inheritable)
    handle.close()
    assert descriptors_of(path) == []


@pytest.mark.parametrize("kind, opener, fixture", KINDS, ids=[k[0] for k in KINDS])
def test_handle_reads_the_file_it_opened_after_the_path_changes(tn, request, copy_of, kind,
                                                                opener, fixture):
    # The path is replaced by another file and then removed: the handle goes on
    # reading the file it opened, through its descriptor.
    source = request.getfixturevalue(fixture)
    path = copy_of(source, "moved-" + kind)
    reference = getattr(tn, opener)(source)
    handle = getattr(tn, opener)(path)
    with open(path + ".other", "wb") as other:
        other.write(b"\0" * os.path.getsize(path))
    os.replace(path + ".other", path)
    os.remove(path)
    if kind == "spk":
        for summary in handle.catalog()["summaries"]:
            start_et, end_et, _, _, _, data_type, start_i, end_i = summary["descriptor"]
            jd = (start_et + end_et) / 2 / DAY + J2000
            assert handle.segment_position(start_i, end_i, data_type, jd) == \
                reference.segment_position(start_i, end_i, data_type, jd)
    else:
        start, stop = handle.coverage()
        for jd in (start, (start + stop) / 2, stop):
            assert handle.euler_angles(jd) == reference.euler_angles(jd)
    handle.close()
    reference.close()


def test_reading_records_allocates_nothing(de421_path):
    # Records read through a fresh handle's stream make no allocation: the
    # read buffer comes with the file, so that a failed allocation is a
    # MemoryError where it happens, never a short record ("failed to read
    # full DAF record") from inside the stream's read, which would catch it.
    done = subprocess.run([str(probe_path("stream_allocation_probe")), de421_path],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "ok"
