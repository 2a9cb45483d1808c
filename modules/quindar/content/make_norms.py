#!/usr/bin/env python3
"""Regenerates Norm.tsv and NormSecond.tsv of the Quindar demonstration content.

Run from any folder: python3 make_norms.py  (writes next to this script; standard library only).

The norm groups are those of Ages.tsv. For every group and primary factor a mean and a standard
deviation of the raw score are assumed (a plausible demonstration set, not a standardisation
sample); a raw score r gets the sten whose centre mean + (sten - 5.5) * SD / 2 lies nearest to it,
that is floor(2 * (r - mean) / SD) + 6, held within 1..10. Neighbouring raw scores with the same
sten form one band, so the bands of a factor cover 0..maximum exactly once.

The second-order sums are weighted sums of primary stens; their bands cover every sum the weights
can give with stens 1..10. Their mean and deviation are taken for stens with mean 5.5 and
deviation 2, treated as independent.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Scale order 1..16 with each factor's maximum raw score (items x 2, reasoning B items x 1).
FACTORS = ["A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"]
MAXIMUM = {"A": 20, "B": 13, "C": 26, "E": 26, "F": 26, "G": 20, "H": 26, "I": 20,
           "L": 20, "M": 26, "N": 20, "O": 26, "Q1": 20, "Q2": 20, "Q3": 20, "Q4": 26}

# Men aged 18-29: (mean, SD).
BASE = {"A": (10.0, 3.4), "B": (8.0, 2.2), "C": (15.5, 4.2), "E": (14.0, 4.3),
        "F": (14.5, 4.5), "G": (11.5, 3.3), "H": (13.5, 5.0), "I": (8.5, 3.4),
        "L": (9.0, 3.2), "M": (12.5, 4.0), "N": (10.0, 3.0), "O": (11.5, 4.6),
        "Q1": (10.0, 3.0), "Q2": (10.0, 3.2), "Q3": (11.0, 3.3), "Q4": (13.0, 4.8)}
# Shift of the mean for women.
WOMEN = {"A": 1.2, "B": 0.0, "C": -1.0, "E": -1.8, "F": -0.3, "G": 0.6, "H": -1.0, "I": 3.0,
         "L": -0.3, "M": 0.5, "N": 0.2, "O": 1.8, "Q1": -0.6, "Q2": -0.8, "Q3": 0.4, "Q4": 1.2}
# Shift of the mean by age band (16-17, 18-29, 30-49, 50 and over).
AGE = {"A": (0.3, 0, -0.2, -0.5), "B": (-0.5, 0, -0.2, -0.8), "C": (-1.0, 0, 0.5, 0.8),
       "E": (0.3, 0, -0.3, -1.2), "F": (1.5, 0, -1.5, -3.0), "G": (-1.0, 0, 0.8, 1.5),
       "H": (-0.8, 0, 0.2, -0.5), "I": (0.2, 0, 0.0, -0.3), "L": (0.2, 0, 0.3, 0.7),
       "M": (0.4, 0, -0.2, -0.5), "N": (-0.8, 0, 0.3, 0.5), "O": (1.0, 0, -0.2, -0.5),
       "Q1": (0.4, 0, -0.4, -1.3), "Q2": (-0.6, 0, 0.3, 0.6), "Q3": (-1.2, 0, 0.6, 1.0),
       "Q4": (0.6, 0, 0.2, -1.0)}
# The SD of teenagers is a little wider, of the oldest group a little narrower.
AGE_SD = (1.05, 1.0, 1.0, 0.97)

# (ID_Age, sex, first age, last age, index into the age shifts) as in Ages.tsv.
GROUPS = [(1, "М", 16, 17, 0), (2, "М", 18, 29, 1), (3, "М", 30, 49, 2), (4, "М", 50, 120, 3),
          (5, "Ж", 16, 17, 0), (6, "Ж", 18, 29, 1), (7, "Ж", 30, 49, 2), (8, "Ж", 50, 120, 3)]

# Weights of the primary stens in the second-order sums FE, FT, FU, FS.
SECOND = [{"A": 7, "F": 4, "H": 5, "Q2": -3},
          {"C": -4, "L": 3, "O": 3, "Q4": 5},
          {"E": 2, "L": 1, "M": 1, "Q1": 1, "Q2": 1},
          {"G": 3, "Q3": 3, "L": 1, "Q2": 1}]


def sten(score, mean, sd):
    return min(10, max(1, math.floor(2.0 * (score - mean) / sd) + 6))


def bands(low, high, mean, sd):
    """(first, last, sten) runs over low..high."""
    out = []
    for r in range(low, high + 1):
        s = sten(r, mean, sd)
        if out and out[-1][2] == s:
            out[-1][1] = r
        else:
            out.append([r, r, s])
    return out


def write(name, header, rows):
    with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="\n") as f:
        f.write("\t".join(header) + "\n")
        for i, row in enumerate(rows, 1):
            f.write("\t".join(str(v) for v in (i,) + tuple(row)) + "\n")


def main():
    norm = []
    for id_age, sex, _first, _last, age in GROUPS:
        for index, code in enumerate(FACTORS, 1):
            mean, sd = BASE[code]
            mean += AGE[code][age] + (WOMEN[code] if sex == "Ж" else 0.0)
            sd *= AGE_SD[age]
            for first, last, s in bands(0, MAXIMUM[code], mean, sd):
                norm.append((id_age, index, first, last, s))
    write("Norm.tsv", ["ID_Norm:INTEGER:PK", "ID_Age:INTEGER", "Factor:INTEGER",
                       "Mark_Min:INTEGER", "Mark_Max:INTEGER", "Sten:INTEGER"], norm)

    second = []
    for index, weights in enumerate(SECOND, 1):
        low = sum(min(w, 10 * w) for w in weights.values())
        high = sum(max(w, 10 * w) for w in weights.values())
        mean = 5.5 * sum(weights.values())
        sd = 2.0 * math.sqrt(sum(w * w for w in weights.values()))
        for first, last, s in bands(low, high, mean, sd):
            second.append((index, first, last, s))
    write("NormSecond.tsv", ["ID_Norm:INTEGER:PK", "Factor:INTEGER", "Mark_Min:INTEGER",
                             "Mark_Max:INTEGER", "Sten:INTEGER"], second)


if __name__ == "__main__":
    main()
