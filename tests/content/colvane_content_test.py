#!/usr/bin/env python3
"""Checks the Colvane interpretation table of a built program folder.

Usage: colvane_content_test.py <program folder>

The results window asks for a paragraph by function group and an ordered pair of
colours 0..7. For "+", "*", "=" and "-" any ordered pair can be asked for,
a colour with itself included (a group holding one colour); for "\\" the first
colour comes from the desired group and the second from the rejected one, so
they always differ. Every such key must have exactly one non-empty Russian text,
and the table must hold nothing the window could never ask for.
"""

import re
import sqlite3
import sys
from pathlib import Path

PAIR_GROUPS = ("+", "*", "=", "-")
STRESS_GROUP = "\\"
COLOURS = range(8)
COLUMNS = ["ID_Rec", "Group", "First_Val", "Second_Val", "Interpret"]

CYRILLIC = re.compile("[А-Яа-яЁё]")
LATIN = re.compile("[A-Za-z]")


def expected_keys():
    keys = {(g, a, b) for g in PAIR_GROUPS for a in COLOURS for b in COLOURS}
    keys |= {(STRESS_GROUP, a, b) for a in COLOURS for b in COLOURS if a != b}
    return keys


def text_faults(text):
    """What is wrong with a paragraph as the user would read it."""
    if not isinstance(text, str) or not text.strip():
        return ["empty text"]
    faults = []
    if text != text.strip():
        faults.append("leading or trailing white space")
    if not CYRILLIC.search(text):
        faults.append("no Russian text")
    if LATIN.search(text):
        faults.append("Latin letters in the text")
    if re.search(r"[{}\t\\]|  ", text):
        faults.append("left-over template or escape characters")
    if text[-1:] not in (".", "!", "?"):
        faults.append("text does not end a sentence")
    return faults


def check(db_path):
    failures = []
    if not db_path.is_file():
        return [f"{db_path}: no content database"]
    db = sqlite3.connect(db_path.resolve().as_uri() + "?mode=ro", uri=True)
    try:
        columns = [row[1] for row in db.execute("PRAGMA table_info(Interpret)")]
        if columns != COLUMNS:
            return [f"table Interpret has the columns {columns}, expected {COLUMNS}"]
        rows = db.execute(
            'SELECT ID_Rec, "Group", First_Val, Second_Val, Interpret, '
            "typeof(First_Val), typeof(Second_Val) FROM Interpret ORDER BY ID_Rec"
        ).fetchall()
    finally:
        db.close()

    wanted = expected_keys()
    seen = {}
    texts = {}
    for rec, group, a, b, text, type_a, type_b in rows:
        where = f"ID_Rec {rec} ({group!r}, {a!r}, {b!r})"
        if type_a != "integer" or type_b != "integer":
            failures.append(f"{where}: colours stored as {type_a}/{type_b}, not integers")
        key = (group, a, b)
        if key not in wanted:
            failures.append(f"{where}: a key the results window never asks for")
            continue
        if key in seen:
            failures.append(f"{where}: second row for this key (first is ID_Rec {seen[key]})")
            continue
        seen[key] = rec
        for fault in text_faults(text):
            failures.append(f"{where}: {fault}")
        if isinstance(text, str) and text.strip():
            texts.setdefault(text.strip(), []).append(rec)

    for group, a, b in sorted(wanted - seen.keys()):
        failures.append(f"no text for group {group!r}, colours {a} and {b}")
    # Two keys sharing one paragraph is a copy slip: no two pairs mean the same.
    for text, recs in texts.items():
        if len(recs) > 1:
            failures.append(f"ID_Rec {', '.join(map(str, recs))}: the same text: {text[:60]}...")
    return failures


def main(argv):
    if len(argv) != 2:
        print("usage: colvane_content_test.py <program folder>", file=sys.stderr)
        return 2
    db_path = Path(argv[1]) / "DB" / "Colvane" / "content.db"
    try:
        failures = check(db_path)
    except sqlite3.Error as e:
        failures = [f"{db_path}: {e}"]
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} fault(s) in {db_path}")
        return 1
    print(f"{db_path}: all {len(expected_keys())} interpretation texts present")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
