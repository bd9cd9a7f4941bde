"""SearchPool over DE421: a run is the epoch-ordered union of the same
searches called one by one; None is refused when a task is added; a run works
on the tasks it started with and keeps their evaluators alive."""

import gc
import threading

import pytest

from .moving_bodies import J2000, fixed_body, linear_body

# 2001-01-01 .. 2003-01-01: Saturn was occulted by the Moon five times.
START, END = 2451910.5, 2452640.5
MOON_RADIUS, SATURN_RADIUS = 1737.4, 60268.0


@pytest.fixture(scope="module")
def saturn(segment):
    return segment(6, 0)


def one_by_one(tn, tasks, a, b, dt):
    """(type, jd, description, value) of the same searches, sorted by epoch."""
    rows = []
    for kind, *args in tasks:
        if kind == "station":
            rows += [(tn.STATION, t, "STATION", 0.0) for t in tn.find_stations(*args, a, b, dt)]
        elif kind == "ingress":
            rows += [(tn.INGRESS, t, "INGRESS", 0.0) for t in tn.find_ingresses(*args, a, b, dt)]
        else:
            rows += [(tn.OCCULTATION, o.t_mid, "OCCULTATION", o.separation_min)
                     for o in tn.find_occultations(*args, a, b, dt)]
    return sorted(rows, key=lambda row: row[1])


def pool_of(tn, tasks):
    pool = tn.SearchPool()
    for kind, *args in tasks:
        getattr(pool, f"add_{kind}_task")(*args)
    return pool


def rows(results):
    return [(r.type, r.jd, r.description, r.value) for r in results]


@pytest.fixture(scope="module")
def tasks(bodies, saturn):
    earth = bodies["Earth"]
    return [("station", bodies["Mars"], earth), ("ingress", bodies["Sun"], earth),
            ("occultation", bodies["Moon"], MOON_RADIUS, saturn, SATURN_RADIUS, earth),
            ("station", bodies["Jupiter"], earth), ("ingress", bodies["Mars"], earth),
            ("station", saturn, earth)]


def test_run_is_the_ordered_union_of_the_searches(tn, tasks):
    pool = pool_of(tn, tasks)
    expected = one_by_one(tn, tasks, START, END, 0.5)
    results = pool.run(START, END)  # dt defaults to half a day
    assert rows(results) == expected
    kinds = [r.type for r in results]
    assert kinds.count(tn.OCCULTATION) == 5
    assert {int(k) for k in kinds} == {0, 1, 2}
    assert all(isinstance(k, tn.EventType) for k in kinds)
    # The pool is unchanged by a run: another range, another step.
    assert rows(pool.run(a=START + 100, b=END - 100, dt=1.0)) == one_by_one(
        tn, tasks, START + 100, END - 100, 1.0)
    assert tn.SearchPool().run(START, END) == []


def test_adding_none_is_refused(tn, bodies):
    pool = tn.SearchPool()
    e = bodies["Earth"]
    cases = [(lambda: pool.add_station_task(None, e), "add_station_task: target"),
             (lambda: pool.add_station_task(e, None), "add_station_task: observer"),
             (lambda: pool.add_ingress_task(None, e), "add_ingress_task: target"),
             (lambda: pool.add_occultation_task(e, 1.0, None, 1.0, e),
              "add_occultation_task: target2"),
             (lambda: pool.add_occultation_task(e, 1.0, e, 1.0, None),
              "add_occultation_task: observer")]
    for call, named in cases:
        with pytest.raises(ValueError) as excinfo:
            call()
        assert str(excinfo.value) == f"SearchPool.{named} evaluator must not be None"
    # Nothing was queued.
    assert pool.run(START, START + 30) == []


def test_a_failing_task_fails_the_run(tn, bodies):
    earth = bodies["Earth"]
    # Covers the first half of the range only.
    short = fixed_body(tn, (1.0e8, 0.0, 0.0), START - 1, START + 10)
    pool = pool_of(tn, [("station", bodies["Mars"], earth), ("ingress", short, earth)])
    with pytest.raises(ValueError, match="outside payload coverage"):
        pool.run(START, START + 20)
    with pytest.raises(ValueError, match="^find_roots: dt must be positive"):
        pool.run(START, START + 20, 0.0)


def test_evaluators_live_as_long_as_the_pool(tn):
    def moving_target():
        return linear_body(tn, (1.0e6, 0.0, 0.0), (0.0, 2.0e4, 0.0), J2000 - 50, J2000 + 50)
    expected = tn.find_ingresses(moving_target(), fixed_body(tn, (0.0, 0.0, 0.0)), J2000 - 40,
                                 J2000 + 40, 1.0)
    pool = tn.SearchPool()
    pool.add_ingress_task(moving_target(), fixed_body(tn, (0.0, 0.0, 0.0)))
    gc.collect()
    assert [r.jd for r in pool.run(J2000 - 40, J2000 + 40, 1.0)] == expected
    assert len(expected) == 6  # -30, -15, 0 (a scan sample: twice), 15 and 30 degrees


def test_tasks_added_during_a_run_do_not_join_it(tn, bodies, saturn):
    earth = bodies["Earth"]
    tasks = [("station", bodies["Mars"], earth), ("ingress", bodies["Sun"], earth),
             ("occultation", bodies["Moon"], MOON_RADIUS, saturn, SATURN_RADIUS, earth)] * 4
    pool = pool_of(tn, tasks)
    expected = rows(pool.run(START, END))
    outcome = {}

    def run():
        outcome["rows"] = rows(pool.run(START, END))
    worker = threading.Thread(target=run)
    worker.start()
    added = 0
    # The run holds no interpreter lock while it searches: this thread keeps
    # adding tasks (growing and reallocating the pool's list) meanwhile.
    while worker.is_alive() or added < 1000:
        pool.add_ingress_task(bodies["Sun"], earth)
        added += 1
    worker.join()
    assert outcome["rows"] == expected
    # The tasks added meanwhile are there for the next run.
    a, b = START, START + 40
    per_task = len(tn.find_ingresses(bodies["Sun"], earth, a, b, 1.0))
    assert per_task > 0
    assert len(pool.run(a, b, 1.0)) == len(pool_of(tn, tasks).run(a, b, 1.0)) + added * per_task


def test_event_type_is_a_classic_enumeration(tn):
    assert [int(tn.EventType.STATION), int(tn.INGRESS), int(tn.OCCULTATION)] == [0, 1, 2]
    assert tn.EventType(1) == tn.INGRESS
    assert list(tn.EventType.__members__) == ["STATION", "INGRESS", "OCCULTATION"]
