#!/usr/bin/env python3
"""Checks the Sarvik content tables of a built program folder.

Usage: sarvik_content_test.py <program folder>

Scoring walks Questions by NumQuestion, compares each answer character ("+" or "-") with
every key column from the fourth column on and adds a point to the raw-score column of the
answer table named like the key (mMf for men and fMf for women go to Mf). The T-score look-up
takes the norm row whose Num equals the raw score, K-corrected for Hs, Pd, Pt, Sc and Ma, and
falls back to the last row. So the tables must give: 566 items numbered 1..566 with both
statement forms; key values that an answer can match ("+", "-") or nothing; key columns that
name real raw-score columns; norm tables with a row for every score up to the largest
corrected one, and T-scores that never fall as the raw score rises.
"""

import math
import sqlite3
import sys
from pathlib import Path

ITEMS = 566
STATEMENT_COLUMNS = {"NumQuestion", "QuestionM", "QuestionF"}
# Raw-score columns of the answer table "user", in profile order.
RAW_SCORE_COLUMNS = ["L", "F", "K", "Hs", "D", "Hy", "Pd", "Mf", "Pa", "Pt", "Sc", "Ma", "Si"]
SEX_KEYS = ("mMf", "fMf")
K_CORRECTION = {"Hs": 0.5, "Pd": 0.4, "Pt": 1.0, "Sc": 1.0, "Ma": 0.2}
NORM_TABLES = ("Cor_man", "Cor_woman")


def round_half_up(x):
    return int(math.floor(x + 0.5))


def columns(db, table):
    return [row[1] for row in db.execute(f'PRAGMA table_info("{table}")').fetchall()]


def check_key_columns(keys):
    failures = []
    for name in keys:
        if name not in SEX_KEYS and name not in RAW_SCORE_COLUMNS:
            failures.append(f"Questions: key column {name} names no raw-score column")
        elif name == "Mf":
            failures.append("Questions: key column Mf; the Mf scale is keyed by mMf and fMf")
    for name in [c for c in RAW_SCORE_COLUMNS if c != "Mf"] + list(SEX_KEYS):
        count = keys.count(name)
        if count != 1:
            failures.append(f"Questions: {count} key columns {name}, expected one")
    return failures


def check_questions(db):
    """Returns the failures and the number of keyed items per key column."""
    names = columns(db, "Questions")
    if set(names[:3]) != STATEMENT_COLUMNS:
        return [f"Questions: first columns {names[:3]}, expected {sorted(STATEMENT_COLUMNS)}"], {}
    keys = names[3:]
    failures = check_key_columns(keys)

    selected = ", ".join(f'"{k}"' for k in ["NumQuestion", "QuestionM", "QuestionF"] + keys)
    rows = db.execute(f"SELECT {selected} FROM Questions ORDER BY NumQuestion").fetchall()
    numbers = [r[0] for r in rows]
    if numbers != list(range(1, ITEMS + 1)):
        failures.append(f"Questions: items numbered {numbers[:3]}...{numbers[-3:]} ({len(rows)} rows), "
                        f"expected 1..{ITEMS}")
    lengths = dict.fromkeys(keys, 0)
    for number, masculine, feminine, *values in rows:
        for form, text in (("QuestionM", masculine), ("QuestionF", feminine)):
            if not isinstance(text, str) or not text.strip():
                failures.append(f"item {number}: {form} is empty")
            elif text != text.strip() or "  " in text or "{" in text or "|" in text:
                failures.append(f"item {number}: {form} has stray spaces or an unresolved alternative")
        for key, value in zip(keys, values):
            if value in ("+", "-"):
                lengths[key] += 1
            elif value not in (None, ""):
                failures.append(f"item {number}: key {key} holds {value!r}, expected '+', '-' or nothing")
        keyed = {key: value not in (None, "") for key, value in zip(keys, values)}
        if keyed.get("mMf") != keyed.get("fMf"):
            failures.append(f"item {number}: keyed on only one of mMf and fMf")
    for key, length in lengths.items():
        if length == 0:
            failures.append(f"Questions: key column {key} keys no item")
    return failures, lengths


def largest_corrected_score(lengths):
    """Every key point counted: no answer string can give more on any scale."""
    raw = {s: lengths.get(s, 0) for s in RAW_SCORE_COLUMNS}
    raw["Mf"] = max(lengths.get(k, 0) for k in SEX_KEYS)
    return max(raw[s] + round_half_up(K_CORRECTION.get(s, 0.0) * raw["K"]) for s in RAW_SCORE_COLUMNS)


def check_norms(db, table, top):
    failures = []
    names = columns(db, table)
    if len(names) != 1 + len(RAW_SCORE_COLUMNS) or names[0] != "Num":
        return [f"{table}: columns {names}, expected Num and one T-score column per scale"]
    rows = db.execute(f'SELECT * FROM "{table}" ORDER BY Num').fetchall()
    numbers = [r[0] for r in rows]
    if numbers != list(range(len(rows))):
        failures.append(f"{table}: Num runs {numbers[:3]}...{numbers[-3:]}, expected 0, 1, 2, ... without gaps")
    if not rows or numbers[-1] < top:
        failures.append(f"{table}: rows end at {numbers[-1] if rows else 'nothing'}, "
                        f"the largest corrected raw score is {top}")
    for j, scale in enumerate(RAW_SCORE_COLUMNS, 1):
        previous = None
        for row in rows:
            t = row[j]
            if not isinstance(t, int):
                failures.append(f"{table}: {scale} at Num {row[0]} is {t!r}, not an integer")
                break
            if previous is not None and t < previous:
                failures.append(f"{table}: {scale} falls from {previous} to {t} at Num {row[0]}")
                break
            previous = t
    return failures


def check(db_path):
    if not db_path.is_file():
        return [f"{db_path}: no content database"]
    db = sqlite3.connect(db_path.resolve().as_uri() + "?mode=ro", uri=True)
    try:
        failures, lengths = check_questions(db)
        if lengths:
            top = largest_corrected_score(lengths)
            for table in NORM_TABLES:
                failures += check_norms(db, table, top)
    except sqlite3.Error as e:
        failures = [f"{db_path}: {e}"]
    finally:
        db.close()
    return failures


def main():
    if len(sys.argv) != 2:
        print("usage: sarvik_content_test.py <program folder>", file=sys.stderr)
        return 2
    failures = check(Path(sys.argv[1]) / "DB" / "Sarvik" / "content.db")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
