"""Fuzz target: the DAF reader (read_daf_catalog) on damaged SPK and PCK files
of every layout and byte order, and the head of DE421."""

import atheris

import _tavri_native as tn
import mutate
import seeds
import target

SEEDS = seeds.daf_seeds(with_de421_head=True)
SCRATCH = target.scratch_file("kernel.bsp")


@atheris.instrument_func
def test_one_input(data):
    fdp = atheris.FuzzedDataProvider(data)
    _, blob = mutate.mutated_daf(fdp, SEEDS)
    SCRATCH.write_bytes(blob)
    catalog = target.attempt(tn.read_daf_catalog, str(SCRATCH))
    if catalog is target.REFUSED:
        return
    for summary in catalog["summaries"]:
        assert len(summary["descriptor"]) == catalog["nd"] + catalog["ni"]


if __name__ == "__main__":
    target.run(test_one_input)
