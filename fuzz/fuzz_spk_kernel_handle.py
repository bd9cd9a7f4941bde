"""Fuzz target: the SPK kernel handle on damaged kernels: open, catalog, every
segment loaded and evaluated (single epochs, both ends and inside its
coverage, the records, the handle's single and batch positions), close."""

import atheris

import _tavri_native as tn
import mutate
import seeds
import target

SEEDS = seeds.daf_seeds(with_de421_head=True)
SCRATCH = target.scratch_file("kernel.bsp")


@atheris.instrument_func
def exercise(fdp, path):
    handle = target.attempt(tn.open_spk_kernel, path)
    if handle is target.REFUSED:
        return
    catalog = handle.catalog()
    segment_ids, requests = [], []
    for summary in catalog["summaries"][:target.MAX_SEGMENTS]:
        start_et, end_et, _, _, _, data_type, start_i, end_i = summary["descriptor"]
        segment_id = (start_i, end_i, data_type)
        segment = target.attempt(handle.load_segment_evaluator, *segment_id)
        if segment is target.REFUSED:
            continue
        segment_ids.append(segment_id)
        for jd in target.epochs_jd(fdp, start_et, end_et):
            requests.append(segment_id + (jd,))
            target.attempt(segment.evaluate, jd)
            target.attempt(segment.position, jd)
            target.attempt(segment.position_and_velocity, jd, 0.0)
            target.attempt(handle.segment_position_and_velocity, *segment_id, jd)
        metadata = target.attempt(segment.chebyshev_metadata)
        if metadata is not target.REFUSED:
            target.attempt(segment.chebyshev_records, fdp.ConsumeIntInRange(-1, 3),
                           fdp.ConsumeIntInRange(0, 3))
    if requests:
        target.attempt(handle.batch_segment_position_requests, requests)
        target.attempt(handle.batch_segment_position_and_velocity, segment_ids, requests[0][3])
    handle.close()
    target.attempt(handle.load_segment_evaluator, 1, 2, 2)


@atheris.instrument_func
def test_one_input(data):
    fdp = atheris.FuzzedDataProvider(data)
    _, blob = mutate.mutated_daf(fdp, SEEDS)
    SCRATCH.write_bytes(blob)
    exercise(fdp, str(SCRATCH))


if __name__ == "__main__":
    target.run(test_one_input)
