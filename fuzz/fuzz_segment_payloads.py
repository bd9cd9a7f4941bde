"""Fuzz target: the payload readers (read_spk_chebyshev_segment_payload,
load_spk_segment_evaluator, read_spk_type13_segment_payload) on damaged
kernels, at the word addresses of the file's own (possibly damaged) summaries
or, when the input says so, at addresses and types of its own choosing."""

import atheris

import _tavri_native as tn
import mutate
import seeds
import target

SEEDS = [s for s in seeds.daf_seeds(with_de421_head=False) if s.name.endswith(".bsp")]
SCRATCH = target.scratch_file("kernel.bsp")


@atheris.instrument_func
def segments(fdp, seed, path):
    catalog = target.attempt(tn.read_daf_catalog, path)
    found = []
    if catalog is not target.REFUSED and catalog["nd"] == 2 and catalog["ni"] == 6:
        found = [tuple(s["descriptor"][5:8]) for s in catalog["summaries"][:target.MAX_SEGMENTS]]
    if not found or fdp.ConsumeBool():
        found.append((fdp.ConsumeIntInRange(0, 20), fdp.ConsumeIntInRange(-2 ** 31, 2 ** 31 - 1),
                      fdp.ConsumeIntInRange(-2 ** 31, 2 ** 31 - 1)))
    return found


@atheris.instrument_func
def exercise(fdp, seed, path):
    little_endian = seed.little_endian if fdp.ConsumeIntInRange(0, 7) else not seed.little_endian
    for data_type, start_i, end_i in segments(fdp, seed, path):
        if data_type == 13:
            target.attempt(tn.read_spk_type13_segment_payload, path, start_i, end_i, little_endian)
            continue
        target.attempt(tn.read_spk_chebyshev_segment_payload, path, start_i, end_i,
                       little_endian, data_type)
        evaluator = target.attempt(tn.load_spk_segment_evaluator, path, start_i, end_i,
                                   little_endian, data_type)
        if evaluator is not target.REFUSED:
            metadata = evaluator.chebyshev_metadata()
            target.attempt(evaluator.evaluate, target.J2000 + fdp.ConsumeFloat())
            target.attempt(evaluator.chebyshev_records, 0, 2)
            del metadata


@atheris.instrument_func
def test_one_input(data):
    fdp = atheris.FuzzedDataProvider(data)
    seed, blob = mutate.mutated_daf(fdp, SEEDS)
    SCRATCH.write_bytes(blob)
    exercise(fdp, seed, str(SCRATCH))


if __name__ == "__main__":
    target.run(test_one_input)
