"""Vec3 and Mat3 against ERFA (pyerfa) and numpy, with their error texts."""

import math

import erfa
import numpy as np
import pytest

import _tavri_native as tn

ANGLES = [0.0, 0.3, -1.2, math.pi / 2, 2.5, 7.0]

RNG = np.random.default_rng(20261215)
MATRICES = [RNG.normal(size=(3, 3)) for _ in range(5)]
VECTORS = [RNG.normal(size=3) * 10.0 ** RNG.integers(-3, 8) for _ in range(5)]


def mat(a):
    return tn.Mat3([list(map(float, row)) for row in a])


def arr(m):
    return np.array(m.data)


@pytest.mark.parametrize("angle", ANGLES)
@pytest.mark.parametrize("ours, theirs", [
    (tn.Mat3.rot_x, erfa.rx), (tn.Mat3.rot_y, erfa.ry), (tn.Mat3.rot_z, erfa.rz)])
def test_frame_rotations_equal_erfa(angle, ours, theirs):
    # ERFA rotates the identity by the same cos/sin products: exact agreement.
    assert (arr(ours(angle)) == theirs(angle, erfa.ir())).all()


def test_frame_rotations_signed_zeros_at_angle_zero():
    def signs(m):
        return [[math.copysign(1.0, v) for v in row] for row in m.data]
    assert signs(tn.Mat3.rot_x(0.0))[2][1] == -1.0
    assert signs(tn.Mat3.rot_y(0.0))[0][2] == -1.0
    assert signs(tn.Mat3.rot_z(0.0))[1][0] == -1.0
    negative = sum(v < 0 for m in (tn.Mat3.rot_x(0.0), tn.Mat3.rot_y(0.0), tn.Mat3.rot_z(0.0))
                   for row in signs(m) for v in row)
    assert negative == 3


def test_rotation_turns_the_frame_not_the_vector():
    v = tn.Mat3.mul_vec(tn.Mat3.rot_z(0.4), tn.Vec3(1.0, 0.0, 0.0))
    assert (v.x, v.y, v.z) == (math.cos(0.4), -math.sin(0.4), 0.0)


@pytest.mark.parametrize("i", range(len(MATRICES) - 1))
def test_products_transpose_and_identity_equal_erfa(i):
    a, b = MATRICES[i], MATRICES[i + 1]
    # ERFA sums the same three products left to right: exact agreement.
    assert (arr(tn.Mat3.mul_mat(mat(a), mat(b))) == erfa.rxr(a, b)).all()
    assert (arr(tn.Mat3.compose(mat(a), mat(b))) == arr(tn.Mat3.mul_mat(mat(a), mat(b)))).all()
    assert (arr(mat(a).transpose()) == erfa.tr(a)).all()
    assert (arr(tn.Mat3.identity()) == erfa.ir()).all()
    v = VECTORS[i]
    w = tn.Mat3.mul_vec(mat(a), tn.Vec3(*v))
    assert [w.x, w.y, w.z] == list(erfa.rxp(a, v))


@pytest.mark.parametrize("v", VECTORS)
def test_norm_and_unit_against_erfa(v):
    ours = tn.Vec3(*v)
    r, u = erfa.pn(v)
    assert ours.norm() == erfa.pm(v) == r
    # ERFA multiplies by 1/|v|, the module divides: within one rounding.
    unit = ours.unit()
    assert np.allclose([unit.x, unit.y, unit.z], u, rtol=2.3e-16, atol=0)


@pytest.mark.parametrize("a", MATRICES)
def test_determinant_and_inverse_against_numpy(a):
    m = mat(a)
    assert m.determinant() == pytest.approx(np.linalg.det(a), rel=1e-13)
    assert np.allclose(arr(m.inverse()), np.linalg.inv(a), rtol=1e-12, atol=1e-14)


@pytest.mark.parametrize("a", MATRICES)
def test_orthonormalize_is_gram_schmidt_on_rows(a):
    m = mat(a)
    before = arr(m)
    q, r = np.linalg.qr(a.T)
    expected = (q * np.sign(np.diag(r))).T
    result = m.orthonormalize()
    assert np.allclose(arr(result), expected, atol=1e-14)
    assert result.is_orthonormal()
    assert (arr(m) == before).all()


@pytest.mark.parametrize("make, message", [
    (lambda: tn.Vec3(0.0, 0.0, 0.0).unit(), "Vec3::unit: cannot normalise a zero vector"),
    # The squared length underflows to 0: counted as zero, not rescaled.
    (lambda: tn.Vec3(0.0, 0.0, 1e-200).unit(), "Vec3::unit: cannot normalise a zero vector"),
    (lambda: tn.Mat3().inverse(), "Mat3::inverse: matrix is singular"),
    # Determinant 9.999999999999999e-19 < 1e-18.
    (lambda: mat(np.diag([1e-6, 1e-6, 1e-6])).inverse(), "Mat3::inverse: matrix is singular"),
    (lambda: mat([[1, 2, 3], [2, 4, 6], [0, 0, 1]]).orthonormalize(),
     "Vec3::unit: cannot normalise a zero vector"),
    (lambda: tn.Mat3().orthonormalize(), "Vec3::unit: cannot normalise a zero vector"),
])
def test_errors(make, message):
    with pytest.raises(RuntimeError) as excinfo:
        make()
    assert str(excinfo.value) == message


def test_inverse_just_above_the_singular_threshold():
    inv = mat(np.diag([2e-6, 1e-6, 1e-6])).inverse()
    assert np.allclose(np.diag(arr(inv)), [5e5, 1e6, 1e6], rtol=1e-15)


def test_nan_behaviour():
    nan = float("nan")
    u = tn.Vec3(nan, 1.0, 0.0).unit()
    assert all(math.isnan(c) for c in (u.x, u.y, u.z))
    m = tn.Mat3.identity()
    rows = m.data
    rows[0][1] = nan
    m.data = rows
    # NaN differences never compare greater than epsilon.
    assert m.is_orthonormal()
    assert tn.Mat3([[nan] * 3] * 3).is_orthonormal()
    assert math.isnan(tn.Mat3([[nan] * 3] * 3).determinant())
    assert all(math.isnan(v) for row in tn.Mat3([[nan] * 3] * 3).inverse().data for v in row)


def test_is_orthonormal_epsilon():
    assert tn.Mat3.rot_x(0.3).is_orthonormal(epsilon=1e-12)
    assert not tn.Mat3.rot_x(0.3).is_orthonormal(-1.0)
    assert not mat(np.diag([1.0, 1.0, 1.0 + 1e-9])).is_orthonormal()
    assert mat(np.diag([1.0, 1.0, 1.0 + 1e-13])).is_orthonormal()


def test_values_and_copies():
    v = tn.Vec3(3, 4, 0)
    assert v.norm() == 5.0
    v.z = 12.0
    assert v.norm() == 13.0
    assert tn.Mat3().data == [[0.0] * 3] * 3
    m = tn.Mat3.identity()
    rows = m.data
    rows[0][0] = 9.0
    assert m.data[0][0] == 1.0
    with pytest.raises(TypeError):
        tn.Vec3()


@pytest.mark.parametrize("bad", [
    [[1.0, 0.0, 0.0], [0.0, 1.0, 0.0]],
    [[1.0, 0.0], [0.0, 1.0], [0.0, 0.0]],
    [[1.0, 0.0, 0.0, 0.0]] * 3,
    "abc",
    5.0,
])
def test_wrong_shapes_raise_type_error_and_change_nothing(bad):
    m = tn.Mat3.rot_z(0.2)
    before = m.data
    with pytest.raises(TypeError):
        m.data = bad
    assert m.data == before
    with pytest.raises(TypeError):
        tn.Mat3(bad)


def test_positional_only_arguments():
    with pytest.raises(TypeError):
        tn.Mat3.rot_x(angle=0.1)
    assert tn.Mat3.identity().is_orthonormal(epsilon=0.0)
