"""Fixtures of the numerics tests: the kernel probe (kernel_probe.cpp), built
beside the module."""

import pytest

from devkit.native_build import probe_path

from .kernel_probe import KernelProbe


@pytest.fixture(scope="session")
def probe():
    return KernelProbe(probe_path("kernel_probe"))
