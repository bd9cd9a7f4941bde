"""find_occultations of Mercury, Venus, Mars, Jupiter and Saturn by the Moon,
geocentric, over ten years of DE421 (steps of half a day), against the same
search written with numpy and scipy on jplephem states: a half-day scan of the
separation, scipy's minimiser on each sampled minimum, the overlap test with the
radii there and brentq for the contacts. Then SearchPool.run of 19 tasks
(stations and ingresses of the Sun, the Moon and five planets, and the five
occultations) against the same searches called one by one from Python and
merged in epoch order. Prints the median of repeated runs and the ratios."""

import numpy as np

import _tavri_native as tn
from timing import de421_planets_path, median_seconds, print_table

from devkit import eclipse_oracles  # the project root, put on the path by timing
from devkit.de421_planets import BODY_ROUTES, daf_segment_ids

START = 2460676.5  # 2025-01-01
END = START + 3652.5
STEP = 0.5
MOON_RADIUS = 1737.4
# Barycentre NAIF id in DE421 and radius in km.
PLANETS = {"Mercury": (1, 2439.7), "Venus": (2, 6051.8), "Mars": (4, 3396.19),
           "Jupiter": (5, 71492.0), "Saturn": (6, 60268.0)}


def scipy_occultations(geocentric, naif, radius_km):
    def separation(jd):
        return geocentric.separation(301, naif, jd)
    events = []
    for t, s in eclipse_oracles.least_values(separation, START, END, STEP):
        limit = (eclipse_oracles.apparent_radius(MOON_RADIUS, np.linalg.norm(
            geocentric.position(301, t))) + eclipse_oracles.apparent_radius(
            radius_km, np.linalg.norm(geocentric.position(naif, t))))
        if s < limit:
            first, last = eclipse_oracles.contacts(lambda jd: float(separation(jd)) - limit, t,
                                                   0.1)
            events.append((t, s, first, last))
    return events


def one_by_one(tasks):
    rows = []
    for kind, *args in tasks:
        if kind == "station":
            rows += [(tn.STATION, t, "STATION", 0.0) for t in tn.find_stations(*args, START, END,
                                                                                 STEP)]
        elif kind == "ingress":
            rows += [(tn.INGRESS, t, "INGRESS", 0.0) for t in tn.find_ingresses(*args, START, END,
                                                                                  STEP)]
        else:
            rows += [(tn.OCCULTATION, o.t_mid, "OCCULTATION", o.separation_min)
                     for o in tn.find_occultations(*args, START, END, STEP)]
    rows.sort(key=lambda row: row[1])
    return rows


def main():
    path = de421_planets_path()
    segment_ids = daf_segment_ids(path)
    kernel = tn.open_spk_kernel(path)

    def body(name):
        route = BODY_ROUTES[name]
        evaluator = kernel.load_segment_evaluator(*segment_ids[route[0]])
        for key in route[1:]:
            evaluator = tn.SumEvaluator(evaluator,
                                        kernel.load_segment_evaluator(*segment_ids[key]))
        return evaluator
    earth = tn.SumEvaluator(kernel.load_segment_evaluator(*segment_ids[(3, 0)]),
                            kernel.load_segment_evaluator(*segment_ids[(399, 3)]))
    moon = body("Moon")
    planets = {name: body(name) for name in PLANETS}
    geocentric = eclipse_oracles.Geocentric(path)

    def ours():
        return [tn.find_occultations(moon, MOON_RADIUS, planets[name], radius, earth, START, END,
                                     STEP) for name, (_naif, radius) in PLANETS.items()]

    def peer():
        return [scipy_occultations(geocentric, naif, radius) for naif, radius in PLANETS.values()]

    found = sum(len(events) for events in ours())
    expected = sum(len(events) for events in peer())
    rows = [(f"occultations of 5 planets by the Moon, 10 years ({found}; scipy {expected}) "
             "vs scipy + jplephem", median_seconds(ours, 5), median_seconds(peer, 1))]

    tasks = []
    for name in ["Sun", "Moon", *PLANETS]:
        target = moon if name == "Moon" else planets.get(name) or body(name)
        tasks += [("station", target, earth), ("ingress", target, earth)]
    tasks += [("occultation", moon, MOON_RADIUS, planets[name], radius, earth)
              for name, (_naif, radius) in PLANETS.items()]
    pool = tn.SearchPool()
    for kind, *args in tasks:
        getattr(pool, f"add_{kind}_task")(*args)
    results = len(pool.run(START, END, STEP))
    rows.append((f"SearchPool.run, {len(tasks)} tasks, 10 years ({results} results) vs the "
                 "searches one by one", median_seconds(lambda: pool.run(START, END, STEP), 5),
                 median_seconds(lambda: one_by_one(tasks), 5)))
    print_table(rows, case="search", unit="ms")
    geocentric.close()


if __name__ == "__main__":
    main()
