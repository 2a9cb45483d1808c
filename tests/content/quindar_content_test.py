#!/usr/bin/env python3
"""Checks the Quindar content tables of a built program folder.

Usage: quindar_content_test.py <program folder>

Scoring reads an answer per item, adds key points per scale, looks up one norm group
by sex and age, one sten band per primary raw score and one band per second-order sum;
a missing or doubled row stops the psychologist's session with an error. So the tables
must give: 187 readable items in both forms; keys that keep every raw score within
what the norms cover; norm groups for "М" and "Ж" without gaps or overlaps from 16 to
120; bands that cover each reachable raw score and second-order sum exactly once.
"""

import sqlite3
import sys
from pathlib import Path

ITEMS = 187
CODES = ["A", "B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O",
         "Q1", "Q2", "Q3", "Q4", "MD", "FB"]
PRIMARY = range(1, 17)
REASONING = 2          # factor B
MD, FB = 17, 18
RAW_LIMIT = 26         # the raw score fields hold 0..26
SEXES = ("М", "Ж")
AGES = range(16, 121)
STATEMENT_LEN, ANSWER_LEN = 250, 150

# Weights of the primary stens (factor index -> weight) in FE, FT, FU, FS.
SECOND_ORDER = {
    1: {1: 7, 5: 4, 7: 5, 14: -3},
    2: {3: -4, 9: 3, 12: 3, 16: 5},
    3: {4: 2, 9: 1, 10: 1, 13: 1, 14: 1},
    4: {6: 3, 15: 3, 9: 1, 14: 1},
}


def points(ball_two, ball_one):
    """Most points one key row can give for an answer 1..3."""
    if ball_two in (1, 2, 3):
        return 2
    if ball_one in (1, 2, 3):
        return 1
    return 0


def check_questions(db):
    failures = []
    rows = db.execute(
        "SELECT ID_Question, Question_A, Answer_A_1, Answer_A_2, Answer_A_3, "
        "Question_B, Answer_B_1, Answer_B_2, Answer_B_3 FROM Questions ORDER BY ID_Question").fetchall()
    ids = [r[0] for r in rows]
    if ids != list(range(1, ITEMS + 1)):
        failures.append(f"Questions: items are numbered {ids[:3]}...{ids[-3:]} ({len(ids)} rows), "
                        f"expected 1..{ITEMS}")
    for row in rows:
        item = row[0]
        for form, offset in (("A", 1), ("B", 5)):
            texts = row[offset:offset + 4]
            for i, text in enumerate(texts):
                what = f"item {item}, form {form}, " + ("statement" if i == 0 else f"answer {i}")
                limit = STATEMENT_LEN if i == 0 else ANSWER_LEN
                if not isinstance(text, str) or not text.strip():
                    failures.append(f"{what}: empty")
                elif text != text.strip() or "  " in text:
                    failures.append(f"{what}: stray white space")
                elif len(text) > limit:
                    failures.append(f"{what}: {len(text)} characters, at most {limit}")
            if len(set(texts[1:])) != 3:
                failures.append(f"item {item}, form {form}: two answers read the same")
        if row[1] == row[5]:
            failures.append(f"item {item}: form B repeats the statement of form A")
    return failures


def check_keys(db):
    """Returns the failures and the maximum raw score of each scale."""
    failures = []
    rows = db.execute("SELECT ID_Key, ID_Question, Factor, Ball_two, Ball_one FROM Keys ORDER BY ID_Key").fetchall()
    maximum = {f: 0 for f in range(1, len(CODES) + 1)}
    items = {f: [] for f in range(1, len(CODES) + 1)}
    keyed = set()
    for key, item, factor, two, one in rows:
        where = f"Keys row {key} (item {item}, factor {factor})"
        if not isinstance(item, int) or not 1 <= item <= ITEMS:
            failures.append(f"{where}: item outside 1..{ITEMS}")
            continue
        keyed.add(item)
        if not isinstance(factor, int) or not 0 <= factor <= len(CODES):
            failures.append(f"{where}: factor outside 0..{len(CODES)}")
            continue
        if two not in (0, 1, 2, 3) or one not in (0, 1, 2, 3):
            failures.append(f"{where}: answer numbers {two}/{one} outside 0..3")
            continue
        if factor == 0:
            continue
        items[factor].append(item)
        maximum[factor] += points(two, one)
        if factor == REASONING:
            if two in (1, 2, 3) or one not in (1, 2, 3):
                failures.append(f"{where}: a reasoning item gives 1 point for one right answer only")
        elif factor in PRIMARY and not (two in (1, 3) and one == 2):
            failures.append(f"{where}: expected 2 points for answer 1 or 3 and 1 point for the middle answer")
        elif factor in (MD, FB) and (two not in (1, 2, 3) or two == one):
            failures.append(f"{where}: no answer earns 2 points")

    missing = sorted(set(range(1, ITEMS + 1)) - keyed)
    if missing:
        failures.append(f"Keys: items without any key row: {missing}")
    for factor, listed in items.items():
        code = CODES[factor - 1]
        if len(set(listed)) != len(listed):
            failures.append(f"Keys: scale {code} scores an item twice")
        if factor == REASONING:
            if len(listed) != 13 or maximum[factor] != 13:
                failures.append(f"Keys: scale B has {len(listed)} items and maximum {maximum[factor]}, expected 13 and 13")
        elif factor in PRIMARY:
            if len(listed) not in (10, 13) or maximum[factor] != 2 * len(listed):
                failures.append(f"Keys: scale {code} has {len(listed)} items and maximum {maximum[factor]}, "
                                "expected 10 or 13 items worth 2 points each")
        elif not listed:
            failures.append(f"Keys: scale {code} has no items")
        if maximum[factor] > RAW_LIMIT:
            failures.append(f"Keys: scale {code} can reach {maximum[factor]}, more than {RAW_LIMIT}")
    return failures, maximum


def band_failures(what, bands, low, high):
    """bands: (Mark_Min, Mark_Max, Sten) rows; each score low..high must fall into exactly one."""
    failures = []
    cover = {}
    for first, last, sten in bands:
        if not isinstance(sten, int) or not 1 <= sten <= 10:
            failures.append(f"{what}: band {first}..{last} has sten {sten}, outside 1..10")
        if not isinstance(first, int) or not isinstance(last, int) or first > last:
            failures.append(f"{what}: band {first}..{last} is empty or not numeric")
            continue
        if first < low or last > high:
            failures.append(f"{what}: band {first}..{last} reaches outside {low}..{high}")
        for score in range(max(first, low), min(last, high) + 1):
            cover.setdefault(score, []).append(sten)
    gaps = [s for s in range(low, high + 1) if s not in cover]
    doubles = [s for s, stens in cover.items() if len(stens) > 1]
    if gaps:
        failures.append(f"{what}: no band for {gaps}")
    if doubles:
        failures.append(f"{what}: more than one band for {sorted(doubles)}")
    stens = [cover[s][0] for s in range(low, high + 1) if s in cover]
    if any(a > b for a, b in zip(stens, stens[1:])):
        failures.append(f"{what}: stens fall as the score rises")
    return failures


def check_norms(db, maximum):
    failures = []
    groups = db.execute("SELECT ID_Age, Sex, Age_Min, Age_Max FROM Ages").fetchall()
    for sex in SEXES:
        for age in AGES:
            found = [g[0] for g in groups if g[1] == sex and g[2] <= age <= g[3]]
            if len(found) != 1:
                failures.append(f"Ages: sex {sex}, age {age} falls into {len(found)} groups {found}")
    for id_age, sex, _, _ in groups:
        if sex not in SEXES:
            failures.append(f"Ages: group {id_age} has the sex code {sex!r}")

    ids = {g[0] for g in groups}
    strays = db.execute("SELECT DISTINCT ID_Age FROM Norm").fetchall()
    for (id_age,) in strays:
        if id_age not in ids:
            failures.append(f"Norm: rows for the unknown group {id_age}")
    for id_age in sorted(ids):
        for factor in PRIMARY:
            bands = db.execute("SELECT Mark_Min, Mark_Max, Sten FROM Norm WHERE ID_Age = ? AND Factor = ?",
                               (id_age, factor)).fetchall()
            failures += band_failures(f"Norm group {id_age}, factor {CODES[factor - 1]}", bands, 0, maximum[factor])
    for (factor,) in db.execute("SELECT DISTINCT Factor FROM Norm").fetchall():
        if factor not in PRIMARY:
            failures.append(f"Norm: rows for factor {factor}, which has no stens")

    for index, weights in SECOND_ORDER.items():
        low = sum(min(w, 10 * w) for w in weights.values())
        high = sum(max(w, 10 * w) for w in weights.values())
        bands = db.execute("SELECT Mark_Min, Mark_Max, Sten FROM NormSecond WHERE Factor = ?", (index,)).fetchall()
        failures += band_failures(f"NormSecond factor {index}", bands, low, high)
    for (factor,) in db.execute("SELECT DISTINCT Factor FROM NormSecond").fetchall():
        if factor not in SECOND_ORDER:
            failures.append(f"NormSecond: rows for factor {factor}")
    return failures


def check_factors(db):
    rows = db.execute("SELECT ID_Factor, Factor FROM Factors ORDER BY ID_Factor").fetchall()
    expected = list(enumerate(CODES, 1))
    return [] if rows == expected else [f"Factors: {rows}, expected {expected}"]


def check(db_path):
    if not db_path.is_file():
        return [f"{db_path}: no content database"]
    db = sqlite3.connect(db_path.resolve().as_uri() + "?mode=ro", uri=True)
    try:
        failures = check_questions(db)
        key_failures, maximum = check_keys(db)
        failures += key_failures
        failures += check_norms(db, maximum)
        failures += check_factors(db)
    except sqlite3.Error as e:
        failures = [f"{db_path}: {e}"]
    finally:
        db.close()
    return failures


def main():
    if len(sys.argv) != 2:
        print("usage: quindar_content_test.py <program folder>", file=sys.stderr)
        return 2
    failures = check(Path(sys.argv[1]) / "DB" / "Quindar" / "content.db")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
