"""Drives kernel_probe.cpp, the test driver of the native kernels that no
Python function reaches (ascending Chebyshev kernels, the AVX2 entry points,
compensated_dot) and of the interval enclosure in floating-point environments
that Python cannot set. CMake builds the probe from kernel_probe.cpp against
the module's own native library, with the module's floating-point flags."""

import subprocess


def _fmt(v):
    return float(v).hex()


class KernelProbe:
    def __init__(self, exe):
        self.exe = exe

    def run(self, lines):
        """Sends the request lines; returns the output lines."""
        done = subprocess.run([str(self.exe)], input="".join(l + "\n" for l in lines),
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise AssertionError(f"kernel probe failed with {done.returncode}: {done.stderr}")
        return done.stdout.splitlines()

    @staticmethod
    def cheb_request(kernel, coefficients, n, components, stride, x):
        return " ".join(["cheb", kernel, str(n), str(components), str(stride), _fmt(x),
                         str(len(coefficients)), *map(_fmt, coefficients)])

    @staticmethod
    def parse_cheb(line):
        values, derivatives = line.split("|")
        return ([float.fromhex(t) for t in values.split()],
                [float.fromhex(t) for t in derivatives.split()])

    def cheb(self, requests):
        """requests: (kernel, flat coefficients, n, components, stride, x) tuples."""
        return [self.parse_cheb(l) for l in self.run([self.cheb_request(*r) for r in requests])]

    def dot(self, pairs):
        lines = [" ".join(["dot", str(len(a)), *map(_fmt, a), *map(_fmt, b)]) for a, b in pairs]
        return [float.fromhex(l) for l in self.run(lines)]

    def enclosure(self, environments):
        return self.run([f"enclosure {env}" for env in environments])

    def avx2(self):
        return self.run(["avx2"]) == ["1"]
