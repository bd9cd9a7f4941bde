"""Fuzz target: the PCK kernel handle on damaged kernels: open, catalog,
coverage, Euler angles and rotation matrices of every frame class at both ends
and inside each segment's coverage, close."""

import atheris

import _tavri_native as tn
import mutate
import seeds
import target

# The PCKs, and one SPK for the handle to refuse.
SEEDS = [s for s in seeds.daf_seeds(with_de421_head=False)
         if s.name.endswith(".bpc") or s.name == "type2.bsp"]
SCRATCH = target.scratch_file("kernel.bpc")


@atheris.instrument_func
def exercise(fdp, path):
    handle = target.attempt(tn.open_pck_kernel, path)
    if handle is target.REFUSED:
        return
    catalog = handle.catalog()
    for summary in catalog["summaries"][:target.MAX_SEGMENTS]:
        start_et, end_et, frame_class_id = summary["descriptor"][:3]
        target.attempt(handle.coverage, frame_class_id)
        for jd in target.epochs_jd(fdp, start_et, end_et):
            target.attempt(handle.euler_angles, jd, frame_class_id)
            target.attempt(handle.rotation_matrix, jd, frame_class_id)
    handle.segment_cache_size()
    handle.close()
    target.attempt(handle.euler_angles, target.J2000)


@atheris.instrument_func
def test_one_input(data):
    fdp = atheris.FuzzedDataProvider(data)
    _, blob = mutate.mutated_daf(fdp, SEEDS)
    SCRATCH.write_bytes(blob)
    exercise(fdp, str(SCRATCH))


if __name__ == "__main__":
    target.run(test_one_input)
