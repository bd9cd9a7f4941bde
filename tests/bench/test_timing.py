"""bench/timing.py's verdicts on targets agree with the figures it prints: a
value printed equal to its target meets it, whichever side of the target the
unrounded value lies."""

import pathlib
import re
import runpy
import types

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The end of a table row: the ratio as printed and the mark.
RATIO_AND_MARK = re.compile(r"  +(\d+\.\d+)  (met|not met)$")


@pytest.fixture(scope="module")
def timing():
    """bench/timing.py's names, run as the benchmarks import it."""
    return types.SimpleNamespace(**runpy.run_path(str(ROOT / "bench" / "timing.py")))


@pytest.mark.parametrize("verdict, value, target, expected", [
    ("met_at_most", 1.2951, 1.3, "met"),       # printed 1.30
    ("met_at_most", 1.3049, 1.3, "met"),       # printed 1.30
    ("met_at_most", 1.3051, 1.3, "not met"),   # printed 1.31
    ("met_at_most", 0.5, 1.3, "met"),
    ("met_at_least", 0.3951, 0.4, "met"),      # printed 0.40
    ("met_at_least", 0.3949, 0.4, "not met"),  # printed 0.39
    ("met_at_least", 2.9951, 3.0, "met"),      # printed 3.00
    ("met_at_least", 12.0, 3.0, "met"),
])
def test_verdicts_are_on_the_printed_value(timing, verdict, value, target, expected):
    assert getattr(timing, verdict)(value, target) == expected


def test_table_marks_agree_with_the_ratios_it_prints(timing, capsys):
    # Ratios spread across the rounding boundary around each target: the mark
    # of every row is the verdict on the ratio as the row shows it.
    rng = np.random.default_rng(7)
    for target in (0.4, 1.0, 1.5, 3.0):
        ratios = target + rng.uniform(-0.01, 0.01, 200)
        timing.print_table([(f"case {i}", 1e-6, r * 1e-6) for i, r in enumerate(ratios)],
                           least_ratio=target)
        rows = [RATIO_AND_MARK.search(line) for line in capsys.readouterr().out.splitlines()[1:]]
        assert len(rows) == len(ratios) and all(rows)
        for row in rows:
            printed_ratio, mark = float(row.group(1)), row.group(2)
            assert mark == ("met" if printed_ratio >= target else "not met"), (target, row[0])
