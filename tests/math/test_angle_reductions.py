"""The angle reductions of math/angles.hpp, one table each: input, expected
result and the rule of the contract that gives it, at 0, -0, a whole turn,
the half turns, one double inside and outside each end, NaN, the infinities
and huge inputs. Results are compared bit for bit, so the sign of a zero
counts; a NaN only has to be a NaN. Rows outside a reduction's stated domain
say so, and hold what its formula gives there.

The expected values are worked out from each reduction's documented formula,
not read from the code. Each table names its oracle:
- "exact": values stated exactly (a turn added to or taken from a double near
  an end, a rounding tie settled to even, the sign fmod gives a zero);
- "fractions": fmod of the huge inputs, computed exactly with rational
  arithmetic (1e300 is a multiple of 360, 1e22 is 280 mod 360; checked in
  test_table_points_are_the_doubles_they_name), with the turns the formula
  then adds in doubles;
- "floor form": x - turn * floor(x / turn) evaluated in Python's IEEE doubles,
  for the huge inputs where that form rounds and the result is whatever the
  rounded form gives.

A new reduction in angles.hpp gets one line in tests/time/native_probe.cpp
and a table in TABLES; test_every_reduction_has_a_table fails until both
exist.
"""

import math
import re
import struct
from fractions import Fraction

import pytest

from devkit.native_build import load_probe_module
from devkit.paths import ROOT as PROJECT_ROOT

INF = math.inf
NAN = math.nan
PI = math.pi
TWO_PI = 6.283185307179586  # the module's 2 pi, which is 2 * math.pi exactly
TINY = 5e-324  # the smallest subnormal

# Units in the last place near the ends of the degree ranges: 180 and its
# neighbours step by 2^-45, 360 by 2^-44, 540 by 2^-43, 7200 by 2^-40, 15 by
# 2^-49, 2 pi by 2^-50. Half a step of 360 is 2^-45, so 360 - 2^-45 is a tie
# that rounds to even, which is 360.
U180, U360, U540, U7200, U15, U2PI = 2.0**-45, 2.0**-44, 2.0**-43, 2.0**-40, 2.0**-49, 2.0**-50

# Huge inputs where the floor form x - 360 floor(x / 360) rounds out of
# [0, 360): in doubles it gives -512 at 4e18 and +512 at 4.1e18 (the exact
# remainders are 40 and 320); in radians it gives -2 at 1.7e16.
FLOOR_LOW, FLOOR_HIGH, FLOOR_LOW_RAD = 4e18, 4.1e18, 1.7e16


def up(x):
    return math.nextafter(x, INF)


def down(x):
    return math.nextafter(x, -INF)


def floor_form(x, turn):
    """x - turn * floor(x / turn), each step an IEEE double operation."""
    return x - turn * float(math.floor(x / turn))


def exact_fmod(x, turn):
    """fmod(x, turn) computed with fractions: the exact remainder, with the
    sign of x (so -0 for a negative multiple of the turn)."""
    q = Fraction(x) / Fraction(turn)
    r = Fraction(x) - Fraction(turn) * int(q)  # int() truncates toward zero
    return math.copysign(float(r), x)


NAN_ON_NONFINITE = [
    (NAN, NAN, "NaN gives NaN"),
    (INF, NAN, "+inf gives NaN"),
    (-INF, NAN, "-inf gives NaN"),
]

# Rows that reductions sharing a formula agree on; each table adds the rows
# where its own rule differs.

# The three floor-form reductions to [0, 360) where the bare form already
# lands inside the range.
FLOOR_360_ROWS = [
    (0.0, 0.0, "0 stays 0"),
    (-0.0, 0.0, "-0 gives +0: -0 - (-0)"),
    (360.0, 0.0, "one turn gives 0"),
    (180.0, 180.0, "180 stays"),
    (-180.0, 180.0, "-180 gives 180"),
    (down(360.0), 360.0 - U360, "just below 360 stays"),
    (up(360.0), U360, "just above 360 wraps, exactly"),
    (-U360, 360.0 - U360, "one step of 360 below 0 stays inside"),
    (2.0**53, 32.0, "2^53 is 32 mod 360, exact"),
    (1e300, floor_form(1e300, 360.0), "huge: floor form (0)"),
    (-1e300, floor_form(-1e300, 360.0), "huge negative: floor form (0)"),
] + NAN_ON_NONFINITE

# The two one-turn additions, inside [-360, 360) and beyond its lower end.
ADD_TURN_ROWS = [
    (0.0, 0.0, "0 stays 0"),
    (-0.0, -0.0, "-0 is not below 0: stays -0"),
    (180.0, 180.0, "180 stays"),
    (-180.0, 180.0, "-180 gives 180"),
    (down(360.0), 360.0 - U360, "just below 360 stays"),
    (-360.0, 0.0, "-360 plus a turn is 0"),
    (up(-360.0), U360, "just above -360: one step of 360"),
    (-U360, 360.0 - U360, "one step of 360 below 0 stays inside"),
    (down(-360.0), -U360, "outside the domain: one turn leaves it below 0"),
    (-1e300, -1e300, "outside the domain: the turn is lost in rounding"),
    (NAN, NAN, "NaN gives NaN"),
    (-INF, -INF, "-inf: -inf + 360"),
]

# The two exact fmod reductions to [0, 2 pi] and [0, 2 pi).
FMOD_2PI_ROWS = [
    (0.0, 0.0, "0 stays 0"),
    (-0.0, -0.0, "-0: fmod gives -0, not below 0"),
    (TWO_PI, 0.0, "one turn gives 0"),
    (-TWO_PI, -0.0, "minus one turn: fmod gives -0, kept"),
    (PI, PI, "pi stays"),
    (-PI, PI, "-pi gives pi"),
    (down(TWO_PI), TWO_PI - U2PI, "just below 2 pi stays"),
    (up(TWO_PI), U2PI, "just above 2 pi wraps, exactly"),
    (-U2PI, TWO_PI - U2PI, "one step of 2 pi below 0 stays inside"),
    (1e300, exact_fmod(1e300, TWO_PI), "huge: the exact remainder"),
    (-1e300, exact_fmod(-1e300, TWO_PI) + TWO_PI, "huge negative: exact remainder plus 2 pi"),
] + NAN_ON_NONFINITE

# The two (fmod(x + 180, 360), plus 360 when negative) - 180 reductions.
BELOW_180_ROWS = [
    (0.0, 0.0, "0 stays 0"),
    (-0.0, 0.0, "-0 gives +0: fmod(180, 360) - 180"),
    (360.0, 0.0, "one turn gives 0"),
    (180.0, -180.0, "180 gives -180"),
    (-180.0, -180.0, "-180 stays -180"),
    (179.5, 179.5, "inside the top end stays"),
    (down(180.0), -180.0, "x + 180 = 360 - 2^-45 ties to 360: -180"),
    (up(180.0), -180.0, "x + 180 = 360 + 2^-45 ties to 360: -180"),
    (up(-180.0), -180.0 + U180, "just above -180 stays"),
    (-540.0, -180.0, "remainder -0 is not below 0: -180"),
    (down(-540.0), 180.0 - U540, "remainder -2^-43 plus a turn: just below 180"),
    (1e300, -180.0, "huge: x + 180 rounds to x, remainder 0: -180"),
    (-1e300, -180.0, "huge negative: remainder -0 is not below 0: -180"),
    (1e22, 100.0, "x + 180 rounds to x (280 mod 360): half a turn off"),
    (-1e22, -100.0, "x + 180 rounds to x: remainder -280 plus a turn, half a turn off"),
] + NAN_ON_NONFINITE

# The two folded distances, which agree while |x - y| is below about 2^53.
DISTANCE_ROWS = [
    ((0.0, 0.0), 0.0, "same angle: 0"),
    ((-0.0, 0.0), 0.0, "|-0 - 0| is +0"),
    ((0.0, 360.0), 0.0, "a whole turn apart: 0"),
    ((0.0, 180.0), 180.0, "half a turn: 180"),
    ((0.0, -180.0), 180.0, "half a turn the other way: 180"),
    ((10.0, 350.0), 20.0, "folded: 360 - 340"),
    ((350.0, 10.0), 20.0, "symmetric"),
    ((0.0, down(180.0)), 180.0 - U180, "just inside 180 stays"),
    ((0.0, up(180.0)), 180.0 - U180, "just beyond 180 folds back"),
    ((0.0, down(360.0)), U360, "just short of a turn folds to one step"),
    ((0.0, 1e-20), 1e-20, "tiny distance stays"),
    ((2.0**53, 0.0), 32.0, "2^53 apart: 32"),
    ((1e300, 0.0), floor_form(1e300, 360.0), "huge: floor form (0)"),
    ((NAN, 0.0), NAN, "NaN gives NaN"),
    ((INF, 0.0), NAN, "infinite difference gives NaN"),
    ((INF, INF), NAN, "inf - inf is NaN"),
]

# name -> (oracle, rows); a row is (x, expected, rule), or ((x, y), expected,
# rule) for the two distances.
TABLES = {
    "normalize_degrees": ("exact; floor form for the huge rows", FLOOR_360_ROWS + [
        (-360.0, 0.0, "minus one turn gives 0"),
        (down(-360.0), 360.0 - U360, "just below -360 wraps by two turns"),
        (-U180, 0.0, "360 - 2^-45 rounds to 360: corrected to 0"),
        (-1e-20, 0.0, "floor form gives 360: corrected to 0"),
        (-TINY, 0.0, "x / 360 rounds to -0, the form gives x < 0: corrected to 0"),
        (FLOOR_LOW, 0.0, "floor form -512: corrected to 0"),
        (FLOOR_HIGH, 0.0, "floor form 512: corrected to 0"),
    ]),
    "floor_reduce_degrees": ("exact; floor form for the huge rows", FLOOR_360_ROWS + [
        (-U180, 0.0, "360 - 2^-45 rounds to 360: 0"),
        (-1e-20, 0.0, "floor form gives 360: 0"),
        (-TINY, -TINY, "quotient rounds to -0: the result is x, kept below 0"),
        (FLOOR_LOW, -512.0, "beyond 2^53 the rounded form's -512 is kept"),
        (FLOOR_HIGH, 0.0, "beyond 2^53 the rounded form's 512 gives 0"),
    ]),
    "floor_reduce_degrees_uncorrected": ("exact; floor form for the huge rows", FLOOR_360_ROWS + [
        (-U180, 360.0, "360 - 2^-45 rounds to 360: the closed end"),
        (-1e-20, 360.0, "uncorrected: exactly 360"),
        (-TINY, -TINY, "uncorrected: quotient -0 leaves x below 0"),
        (FLOOR_LOW, -512.0, "beyond 2^53 the rounded form's -512 is kept"),
        (FLOOR_HIGH, 512.0, "beyond 2^53 the rounded form's 512 is kept"),
    ]),
    "add_turn_if_negative_degrees": ("exact", ADD_TURN_ROWS + [
        (-U180, 0.0, "sum 360 - 2^-45 rounds to 360: 0"),
        (-TINY, 0.0, "sum rounds to 360: 0"),
        (360.0, 0.0, "outside the domain: the 360 test turns x >= 360 into 0"),
        (1e300, 0.0, "outside the domain: x >= 360 gives 0"),
        (INF, 0.0, "+inf: x >= 360 gives 0"),
    ]),
    "add_turn_if_negative_closed_degrees": ("exact", ADD_TURN_ROWS + [
        (-U180, 360.0, "within 2^-45 of 0 (a tie to even): exactly 360"),
        (down(-U180), 360.0 - U360, "just beyond 2^-45 below 0: 360 - 2^-44"),
        (-TINY, 360.0, "tiny negative: exactly 360"),
        (360.0, 360.0, "outside the domain: x >= 0 unchanged"),
        (1e300, 1e300, "outside the domain: x >= 0 unchanged"),
        (INF, INF, "+inf is not below 0: unchanged"),
    ]),
    "wrap_degrees_180": ("exact; fractions for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, -0.0, "-0 stays -0"),
        (360.0, 0.0, "one turn gives 0"),
        (180.0, 180.0, "180 stays 180"),
        (-180.0, 180.0, "-180 gives 180"),
        (down(180.0), 180.0 - U180, "just below 180 stays"),
        (up(180.0), -180.0 + U180, "just above 180 wraps to just above -180"),
        (up(-180.0), -180.0 + U180, "just above -180 stays"),
        (down(-180.0), 180.0 - U180, "just below -180 wraps to just below 180"),
        (540.0, 180.0, "540 gives 180"),
        (-540.0, 180.0, "-540 gives 180"),
        (-720.0, 0.0, "the loops add turns up to +0"),
        (7200.0, 0.0, "7200 by the loops"),
        (up(7200.0), U7200, "just beyond 7200 by fmod, exact"),
        (-7200.0, 0.0, "-7200 by the loops: +0"),
        (down(-7200.0), -U7200, "just beyond -7200 by fmod, exact"),
        (-7560.0, -0.0, "beyond 7200: fmod(-7560, 360) is -0, kept"),
        (2.0**53, 32.0, "2^53 is 32 mod 360"),
        (1e300, 0.0, "huge multiple of 360: fmod gives +0"),
        (-1e300, -0.0, "huge negative multiple of 360: fmod gives -0, kept"),
        (1e22, -80.0, "1e22 is 280 mod 360: fmod, less a turn"),
        (-1e22, 80.0, "fmod -280, plus a turn"),
    ] + NAN_ON_NONFINITE),
    "wrap_degrees_180_by_floor": ("exact; floor form for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, 0.0, "-0 gives +0"),
        (360.0, 0.0, "one turn gives 0"),
        (180.0, 180.0, "180 stays 180"),
        (-180.0, 180.0, "-180 gives 180"),
        (down(180.0), 180.0 - U180, "just below 180 stays"),
        (up(180.0), -180.0 + U180, "just above 180 wraps to just above -180"),
        (up(-180.0), -180.0 + U180, "just above -180: through 180 + 2^-45, back"),
        (down(-180.0), 180.0 - U180, "just below -180 wraps to just below 180"),
        (-1e-20, 0.0, "floor form gives 360, which gives 0"),
        (-TINY, -TINY, "quotient rounds to -0: the result is x"),
        (2.0**53, 32.0, "2^53 is 32 mod 360, exact"),
        (FLOOR_LOW, -512.0, "beyond 2^53 the rounded form's -512 is kept"),
        (FLOOR_HIGH, 152.0, "beyond 2^53 the rounded form's 512, less a turn"),
        (1e300, floor_form(1e300, 360.0), "huge: floor form (0)"),
        (-1e300, floor_form(-1e300, 360.0), "huge negative: floor form (0)"),
    ] + NAN_ON_NONFINITE),
    "wrap_degrees_short_way": ("exact; fractions for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, 0.0, "-0 gives +0: fmod(540, 360) - 180"),
        (360.0, 0.0, "one turn gives 0"),
        (180.0, -180.0, "180 gives -180"),
        (-180.0, -180.0, "-180 stays -180"),
        (179.5, 179.5, "inside the top end stays"),
        (-179.5, -179.5, "inside the bottom end stays"),
        (down(180.0), -180.0, "x + 540 rounds to 720 first: -180"),
        (up(180.0), -180.0, "x + 540 rounds to 720 first: -180"),
        (up(-180.0), -180.0, "x + 540 = 360 + 2^-45 ties to 360: -180"),
        (down(-180.0), -180.0, "x + 540 = 360 - 2^-45 ties to 360: -180"),
        (-540.0, -180.0, "x + 540 = 0: -180"),
        (down(-540.0), 180.0 - U540, "remainder -2^-43 plus a turn: just below 180"),
        (-900.0, -180.0, "remainder -0 is not below 0: -180"),
        (1e300, -180.0, "huge: x + 540 rounds to x, remainder 0: -180"),
        (-1e300, -180.0, "huge negative: remainder -0 is not below 0: -180"),
        (1e22, 100.0, "x + 540 rounds to x (280 mod 360): half a turn off"),
        (-1e22, -100.0, "x + 540 rounds to x: remainder -280 plus a turn, half a turn off"),
    ] + NAN_ON_NONFINITE),
    "wrap_degrees_below_180": ("exact; fractions for the huge rows", BELOW_180_ROWS + [
        (down(-180.0), -180.0, "added turn lands on 360: -180"),
    ]),
    "fmod_reduce_degrees_below_180": ("exact; fractions for the huge rows", BELOW_180_ROWS + [
        (down(-180.0), 180.0, "uncorrected: the added turn rounds to 360, gives 180"),
    ]),
    "offset_from_nearest_30_degrees": ("exact; fractions for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, -0.0, "-0 stays -0"),
        (15.0, 15.0, "15 stays 15"),
        (-15.0, 15.0, "-15 gives 15"),
        (45.0, 15.0, "a multiple of 30 plus 15 gives 15"),
        (-45.0, 15.0, "-45 gives 15"),
        (down(15.0), 15.0 - U15, "just below 15 stays"),
        (up(15.0), -15.0 + U15, "just above 15 wraps to just above -15"),
        (up(-15.0), -15.0 + U15, "just above -15 stays"),
        (down(-15.0), 15.0 - U15, "just below -15 wraps to just below 15"),
        (30.0, 0.0, "30 gives 0"),
        (-30.0, -0.0, "-30: fmod gives -0, kept"),
        (360.0, 0.0, "one turn gives 0"),
        (-360.0, -0.0, "minus one turn: -0"),
        (180.0, 0.0, "180 gives 0"),
        (-180.0, -0.0, "-180: -0"),
        (1e300, 0.0, "huge multiple of 30: +0"),
        (-1e300, -0.0, "huge negative multiple of 30: fmod gives -0, kept"),
        (1e22, 10.0, "1e22 is 10 mod 30, exact"),
        (-1e22, -10.0, "fmod keeps the sign: -10"),
    ] + NAN_ON_NONFINITE),
    "normalize_pa_deg": ("exact; fractions for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, -0.0, "-0: fmod gives -0, not below 0"),
        (360.0, 0.0, "one turn gives 0"),
        (-360.0, -0.0, "minus one turn: fmod gives -0, kept"),
        (180.0, 180.0, "180 stays"),
        (-180.0, 180.0, "-180 gives 180"),
        (down(360.0), 360.0 - U360, "just below 360 stays"),
        (up(360.0), U360, "just above 360 wraps, exactly"),
        (down(-360.0), 360.0 - U360, "remainder -2^-44 plus a turn"),
        (-U360, 360.0 - U360, "one step of 360 below 0 stays inside"),
        (-U180, 0.0, "within 2^-45 of 0: the sum is 360, taken back to 0"),
        (-TINY, 0.0, "tiny negative: the sum is 360, taken back to 0"),
        (2.0**53, 32.0, "2^53 is 32 mod 360, exact"),
        (FLOOR_LOW, 40.0, "exact where the floor form is not"),
        (1e300, 0.0, "huge multiple of 360: +0"),
        (-1e300, -0.0, "huge negative multiple of 360: fmod gives -0, kept"),
        (1e22, 280.0, "1e22 is 280 mod 360, exact"),
        (-1e22, 80.0, "fmod -280, plus a turn"),
    ] + NAN_ON_NONFINITE),
    "floor_reduce_radians": ("exact; floor form for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, 0.0, "-0 gives +0"),
        (TWO_PI, 0.0, "one turn gives 0"),
        (-TWO_PI, 0.0, "minus one turn gives 0"),
        (PI, PI, "pi stays"),
        (-PI, PI, "-pi gives pi"),
        (down(TWO_PI), TWO_PI - U2PI, "just below 2 pi stays"),
        (up(TWO_PI), U2PI, "just above 2 pi wraps, exactly"),
        (-1e-20, TWO_PI, "uncorrected: x + 2 pi rounds to 2 pi"),
        (-TINY, -TINY, "uncorrected: quotient -0 leaves x below 0"),
        (2.0**53, floor_form(2.0**53, TWO_PI), "2^53: floor form"),
        (FLOOR_LOW_RAD, -2.0, "beyond 2^53 the rounded form's -2 is kept"),
        (1e300, floor_form(1e300, TWO_PI), "huge: floor form (0)"),
        (-1e300, floor_form(-1e300, TWO_PI), "huge negative: floor form (0)"),
    ] + NAN_ON_NONFINITE),
    "fmod_reduce_radians": ("exact; fractions for the huge rows", FMOD_2PI_ROWS + [
        (-U2PI / 2, TWO_PI, "2 pi - 2^-51 ties to 2 pi: the closed end"),
        (-TINY, TWO_PI, "tiny negative plus 2 pi rounds to 2 pi"),
    ]),
    "normalize_radians": ("exact; fractions for the huge rows", FMOD_2PI_ROWS + [
        (-U2PI / 2, 0.0, "2 pi - 2^-51 ties to 2 pi: set to 0"),
        (-TINY, 0.0, "lands on 2 pi: set to 0"),
    ]),
    "angular_distance_degrees": ("exact; floor form for the huge rows", DISTANCE_ROWS + [
        ((FLOOR_LOW, 0.0), 0.0, "beyond 2^53: the corrected form gives 0"),
        ((FLOOR_HIGH, 0.0), 0.0, "beyond 2^53: the corrected form gives 0"),
    ]),
    "floor_angular_distance_degrees": ("exact; floor form for the huge rows", DISTANCE_ROWS + [
        ((FLOOR_LOW, 0.0), -512.0, "beyond 2^53: the form's -512, negative"),
        ((FLOOR_HIGH, 0.0), -152.0, "beyond 2^53: 360 - 512, negative"),
    ]),
    "normalize_degrees_below_180": ("exact; floor form for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, 0.0, "-0: normalize_degrees gives +0"),
        (360.0, 0.0, "one turn gives 0"),
        (180.0, -180.0, "180 gives -180"),
        (-180.0, -180.0, "-180: normalize_degrees gives 180, then -180"),
        (540.0, -180.0, "540: 180, then -180"),
        (down(180.0), 180.0 - U180, "just below 180 stays"),
        (up(180.0), -180.0 + U180, "just above 180: minus a turn, exactly"),
        (up(-180.0), -180.0 + U180, "just above -180: a turn up and back, exactly"),
        (down(-180.0), 180.0 - U180, "just below -180: a turn up, just below 180"),
        (down(360.0), -U360, "just below a turn: minus a turn, exactly"),
        (up(360.0), U360, "just above a turn wraps, exactly"),
        (-1e-20, 0.0, "tiny negative: normalize_degrees gives 0"),
        (1e-20, 1e-20, "tiny positive stays (x + 180 is never formed)"),
        (2.0**53, 32.0, "2^53 is 32 mod 360, exact"),
        (FLOOR_LOW, 0.0, "beyond 2^53 the floor form is below 0: normalize_degrees gives 0"),
        (FLOOR_HIGH, 0.0, "beyond 2^53 the floor form is 512: normalize_degrees gives 0"),
        (1e300, 0.0, "huge: floor form (0)"),
    ] + NAN_ON_NONFINITE),
    "normalize_degrees_snap_360": ("exact; floor form for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, 0.0, "-0: normalize_degrees gives +0"),
        (360.0, 0.0, "one turn gives 0"),
        (180.0, 180.0, "180 stays"),
        (-180.0, 180.0, "-180 gives 180"),
        (down(360.0), 0.0, "just below 360: within 1e-12, 0"),
        (360.0 - 17 * U360, 0.0, "17 steps of 2^-44 (9.7e-13) below 360: within 1e-12, 0"),
        (360.0 - 18 * U360, 360.0 - 18 * U360, "18 steps (1.02e-12) below 360 stay"),
        (-1e-13, 0.0, "-1e-13: normalize_degrees gives 360 - 2^-43, within 1e-12: 0"),
        (-1e-20, 0.0, "tiny negative: normalize_degrees gives 0"),
        (1e-20, 1e-20, "tiny positive stays"),
        (up(360.0), U360, "just above a turn wraps, exactly"),
        (1e300, 0.0, "huge: floor form (0)"),
    ] + NAN_ON_NONFINITE),
    "floor_reduce_radians_below_pi": ("exact; floor form for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, 0.0, "-0 gives +0"),
        (PI, -PI, "pi gives -pi: x + pi is one turn"),
        (-PI, -PI, "-pi stays"),
        (TWO_PI, 0.0, "one turn gives 0"),
        (down(PI), -PI, "x + pi = 2 pi - 2^-51 ties to 2 pi: -pi"),
        (up(-PI), -PI + U2PI / 2, "just above -pi stays"),
        (down(-PI), PI, "just below -pi: the floor form rounds to 2 pi: pi"),
        (-1e-20, 0.0, "tiny negative: x + pi rounds to pi: 0"),
        (1e300, -PI, "huge: x + pi rounds to x, the floor form gives 0: -pi"),
    ] + NAN_ON_NONFINITE),
    "fmod_reduce_radians_below_pi": ("exact; fractions for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, 0.0, "-0 gives +0: fmod(pi, 2 pi) - pi"),
        (PI, -PI, "pi gives -pi: remainder 0"),
        (-PI, -PI, "-pi stays"),
        (TWO_PI, 0.0, "one turn gives 0"),
        (down(PI), -PI, "x + pi = 2 pi - 2^-51 ties to 2 pi: remainder 0, -pi"),
        (up(-PI), -PI + U2PI / 2, "just above -pi stays"),
        (down(-PI), PI, "just below -pi: remainder -2^-51 plus 2 pi ties to 2 pi: pi"),
        (-1e-20, 0.0, "tiny negative: x + pi rounds to pi: 0"),
        (1e300, exact_fmod(1e300, TWO_PI) - PI, "huge: x + pi rounds to x; the exact remainder"),
        (-1e300, exact_fmod(-1e300, TWO_PI) + TWO_PI - PI,
         "huge negative: exact remainder plus 2 pi, minus pi"),
    ] + NAN_ON_NONFINITE),
    "floor_fold_radians_to_pi": ("exact; floor form for the huge rows", [
        (0.0, 0.0, "0 stays 0"),
        (-0.0, 0.0, "-0: the floor form gives +0"),
        (PI, PI, "pi stays: not above pi"),
        (-PI, PI, "-pi: the floor form gives pi"),
        (TWO_PI, 0.0, "one turn gives 0"),
        (up(PI), PI - U2PI / 2, "just above pi folds to just below pi"),
        (down(TWO_PI), U2PI, "just below 2 pi folds to one step"),
        (-0.5, 0.5, "-0.5: the floor form gives 2 pi - 0.5, folded to 0.5, exactly"),
        (-1e-300, 0.0, "tiny negative: the floor form rounds to 2 pi, folded to 0"),
        (-TINY, -TINY, "quotient -0 leaves x below 0: kept"),
        (FLOOR_LOW_RAD, -2.0, "beyond 2^53 the floor form's -2 is kept"),
    ] + NAN_ON_NONFINITE),
    "unreduced_angular_distance_degrees": ("exact", [
        ((0.0, 0.0), 0.0, "same angle: 0"),
        ((-0.0, 0.0), 0.0, "|-0 - 0| is +0"),
        ((0.0, 180.0), 180.0, "half a turn stays"),
        ((0.0, -180.0), 180.0, "half a turn the other way stays"),
        ((10.0, 350.0), 20.0, "folded: 360 - 340"),
        ((350.0, 10.0), 20.0, "symmetric"),
        ((0.0, down(180.0)), 180.0 - U180, "just inside 180 stays"),
        ((0.0, up(180.0)), 180.0 - U180, "just beyond 180 folds back"),
        ((0.0, 360.0), 0.0, "a whole turn: 360 - 360"),
        ((0.0, -1e-20), 1e-20, "tiny distance stays"),
        ((0.0, 400.0), -40.0, "outside the domain: beyond a turn, negative"),
        ((0.0, 720.0), -360.0, "outside the domain: nothing is reduced"),
        ((1e300, 0.0), -1e300, "outside the domain: 360 - 1e300"),
        ((0.0, INF), -INF, "infinite distance: 360 - inf"),
        ((INF, INF), NAN, "inf - inf is NaN"),
        ((NAN, 0.0), NAN, "NaN gives NaN"),
    ]),
}


@pytest.fixture(scope="module")
def probe():
    return load_probe_module("_native_probe")


def same_double(a, b):
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return struct.pack("<d", a) == struct.pack("<d", b)


def test_every_reduction_has_a_table(probe):
    header = (PROJECT_ROOT / "src" / "math" / "angles.hpp").read_text()
    declared = set(re.findall(r"^double (\w+)\(", header, re.MULTILINE))
    assert declared == set(probe.angle_reduction_names())
    assert declared == set(TABLES)


def test_table_points_are_the_doubles_they_name():
    # The step constants are the spacing of the doubles at each end.
    assert down(360.0) == 360.0 - U360 and up(360.0) == 360.0 + U360
    assert down(180.0) == 180.0 - U180 and up(-180.0) == -180.0 + U180
    assert down(-540.0) == -540.0 - U540 and up(7200.0) == 7200.0 + U7200
    assert up(15.0) == 15.0 + U15 and down(TWO_PI) == TWO_PI - U2PI
    assert TWO_PI == 2.0 * PI
    # The huge rows: their exact remainders, the floor form rounding away from
    # them, and the half turn lost in x + 180 and x + 540.
    assert Fraction(1e300) % 360 == 0 and Fraction(1e300) % 30 == 0
    assert Fraction(1e22) % 360 == 280 and Fraction(1e22) % 30 == 10
    assert 1e22 + 540.0 == 1e22 and 1e300 + 540.0 == 1e300
    assert Fraction(2.0**53) % 360 == 32
    assert Fraction(FLOOR_LOW) % 360 == 40 and floor_form(FLOOR_LOW, 360.0) == -512.0
    assert Fraction(FLOOR_HIGH) % 360 == 320 and floor_form(FLOOR_HIGH, 360.0) == 512.0
    assert floor_form(FLOOR_LOW_RAD, TWO_PI) == -2.0


@pytest.mark.parametrize("name", sorted(TABLES))
def test_reduction_table(probe, name):
    oracle, rows = TABLES[name]
    args = [list(x) if isinstance(x, tuple) else [x] for x, _, _ in rows]
    got = probe.reduce_angles(name, args)
    wrong = [f"  {name}{tuple(a)}: expected {expected!r} ({float.hex(expected)}), "
             f"got {value!r} ({float.hex(value)}); rule: {rule}"
             for a, (_, expected, rule), value in zip(args, rows, got)
             if not same_double(value, expected)]
    assert not wrong, f"{name} (oracle: {oracle}):\n" + "\n".join(wrong)
