"""What the main job, the tests, the benchmarks and the fuzzers share: the
data files of devkit/data (the leap-seconds kernel naif0012.tls and the IERS
2010 nutation tables 5.3a and 5.3b), DE421 written as SPK files under
build/data, the reader of the IERS tables, the CSPICE kernel writers, the
independent oracles the results are checked and timed against, and the lookup
of the C++ probes and drivers built beside the module.

Imported as `devkit.<module>` with the project root on the import path (pytest
puts it there; the example, bench/ and fuzz/ insert it themselves).
"""
