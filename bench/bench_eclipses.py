"""find_lunar_eclipses over 100 years of DE421 against skyfield's eclipselib on
the same kernel file, both sampling every 5 days. Prints the median of repeated
runs and the ratio."""

import _tavri_native as tn
from timing import de421_planets_path, median_seconds, print_table

from devkit.de421_planets import segment_loader  # the project root, put on the path by timing

START = 2433282.5  # 1950-01-01
END = START + 36525.0
STEP = 5.0
R_SUN, R_MOON, R_EARTH = 696340.0, 1737.1, 6378.1366  # eclipselib's values


def main():
    from skyfield import eclipselib
    from skyfield.api import load, load_file

    path = de421_planets_path()
    kernel = tn.open_spk_kernel(path)
    seg = segment_loader(kernel, path)
    earth = tn.SumEvaluator(seg(3, 0), seg(399, 3))
    sun = tn.RelativeEvaluator(seg(10, 0), earth)
    moon = tn.RelativeEvaluator(seg(301, 3), seg(399, 3))

    ts = load.timescale()
    eph = load_file(path)
    t0, t1 = ts.tdb_jd(START), ts.tdb_jd(END)

    def ours():
        return tn.find_lunar_eclipses(sun, moon, START, END, R_SUN, R_MOON, R_EARTH, STEP)

    def peer():
        return eclipselib.lunar_eclipses(t0, t1, eph)

    label = (f"lunar eclipses 1950-2050 ({len(ours())}; eclipselib {len(peer()[0])}) "
             "vs skyfield eclipselib")
    print_table([(label, median_seconds(ours, 5), median_seconds(peer, 5))], case="search",
                unit="ms")
    eph.close()


if __name__ == "__main__":
    main()
