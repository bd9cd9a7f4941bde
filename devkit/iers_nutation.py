"""The IERS 2010 nutation tables 5.3a (luni-solar) and 5.3b (planetary) of
devkit/data, as the rows that set_nutation_2000a_tables takes."""

import pathlib

from .paths import DATA_DIR


def read_iers_nutation_table(path):
    """Rows [sin_coefficient, cos_coefficient, 14 multipliers] of an IERS 2010
    table 5.3a or 5.3b, and the count of its j = 0 rows.

    Both tables give the sine coefficient first: 5.3a as A_i (sin) then A"_i
    (cos), 5.3b as B"_i (sin) then B_i (cos). The j = 0 block comes first, then
    the j = 1 block; each block header states its number of terms.
    """
    blocks = {}
    current = None
    for line in pathlib.Path(path).read_text().splitlines():
        if line.startswith("j ="):
            j = int(line.split()[2])
            declared = int(line.split("=")[2])
            current = blocks.setdefault(j, (declared, []))[1]
            continue
        fields = line.split()
        if current is not None and len(fields) == 17 and fields[0].isdigit():
            current.append([float(fields[1]), float(fields[2])] + [int(x) for x in fields[3:]])
    if sorted(blocks) != [0, 1]:
        raise ValueError(f"{path}: expected the blocks j = 0 and j = 1, found {sorted(blocks)}")
    for j, (declared, rows) in blocks.items():
        if len(rows) != declared:
            raise ValueError(f"{path}: block j = {j} declares {declared} terms, has {len(rows)}")
    return blocks[0][1] + blocks[1][1], len(blocks[0][1])


def iers_tables(data_dir=DATA_DIR):
    """(ls_terms, pl_terms, ls_j0_count, pl_j0_count) from tables 5.3a and 5.3b,
    the arguments of set_nutation_2000a_tables."""
    data_dir = pathlib.Path(data_dir)
    ls_terms, ls_j0 = read_iers_nutation_table(data_dir / "tab5.3a.txt")
    pl_terms, pl_j0 = read_iers_nutation_table(data_dir / "tab5.3b.txt")
    return ls_terms, pl_terms, ls_j0, pl_j0
