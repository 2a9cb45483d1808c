#!/usr/bin/env python3
"""Reads the tables of a research export back as a researcher's Python would.

Usage: research_check.py csv|pandas <wide.csv> <long.csv>

Prints JSON: with "csv", the header and every row of both tables as the csv module reads them (strings); with
"pandas", the column types pandas infers (dates parsed) and the values, missing ones as null; {"pandas": false}
when pandas is not installed.
"""

import csv
import json
import sys


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return {"header": rows[0], "rows": rows[1:]}


def plain(value):
    if hasattr(value, "isoformat"):
        return value.date().isoformat() if hasattr(value, "date") else value.isoformat()
    if hasattr(value, "item"):
        return value.item()
    return value


def read_pandas(path):
    import pandas as pd
    header = pd.read_csv(path, nrows=0).columns
    dates = [c for c in header if c.endswith("date")]
    frame = pd.read_csv(path, parse_dates=dates, keep_default_na=False, na_values=[""])
    return {"dtypes": {c: str(t) for c, t in frame.dtypes.items()},
            "values": {c: [None if pd.isna(v) else plain(v) for v in frame[c].tolist()]
                       for c in frame.columns},
            "rows": len(frame)}


def main():
    mode, wide, long = sys.argv[1:4]
    if mode == "csv":
        out = {"wide": read_csv(wide), "long": read_csv(long)}
    else:
        try:
            import pandas  # noqa: F401
        except ImportError:
            print(json.dumps({"pandas": False}))
            return
        out = {"pandas": True, "wide": read_pandas(wide), "long": read_pandas(long)}
    print(json.dumps(out, ensure_ascii=False, default=str))


main()
