"""Fuzz target: the leap-seconds reader (load_naif_lsk) on damaged copies of
naif0012.tls, and UTC to ephemeris time by whatever kernel it accepted."""

import math

import atheris

import _tavri_native as tn
import mutate
import seeds
import target

SEED = seeds.lsk_seed()
SCRATCH = target.scratch_file("kernel.tls")


@atheris.instrument_func
def test_one_input(data):
    fdp = atheris.FuzzedDataProvider(data)
    SCRATCH.write_bytes(mutate.mutated_text(fdp, SEED))
    before = target.attempt(tn.jd_utc_to_et_seconds_past_j2000, target.J2000)
    loaded = target.attempt(tn.load_naif_lsk, str(SCRATCH)) is not target.REFUSED
    if not loaded and before is not target.REFUSED:
        # A refused kernel leaves the one loaded before it in force.
        after = tn.jd_utc_to_et_seconds_past_j2000(target.J2000)
        assert after == before or (math.isnan(after) and math.isnan(before))
    for jd in (2441317.5, target.J2000, 2460000.25, target.J2000 + 1e6 * fdp.ConsumeFloat()):
        target.attempt(tn.jd_utc_to_et_seconds_past_j2000, jd)


if __name__ == "__main__":
    target.run(test_one_input)
