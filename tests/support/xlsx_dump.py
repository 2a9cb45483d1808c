#!/usr/bin/python3
"""Dumps an .xlsx workbook as JSON, for tests that check what a workbook really holds.

Usage:  xlsx_dump.py WORKBOOK.xlsx [--range A1:V20]
Run it with /usr/bin/python3 (it needs openpyxl); from C++ tests: dovrel::test::runPython(script, {path}).
It exits with 1, naming the places, when a number in the workbook's XML is written with a decimal comma.

Output (one JSON object on standard output):

{
  "sheets": [                                   # in workbook order
    {
      "name": "Лист1",
      "cells": {                                # only cells with a value or a format
        "B5": {
          "value": "Иванов",                    # str | int | float | "2003-03-05" / "2003-03-05T14:07:00" | null
          "shown": "a\rb",                      # only where it differs from "value": the text with the format's
                                                # _xHHHH_ escapes decoded, as spreadsheet programs show it (openpyxl
                                                # decodes only some of them)
          "type": "s",                          # s text, n number, d date, f formula, b boolean, empty
          "formula": "=C8*2",                   # formulas only: the formula text (value is then null)
          "runs": [ {"text": "ab", "bold": true, "italic": false, "underline": false,
                     "size": 12.0, "color": "#000080", "font": "Calibri"} ],   # rich texts only
          "font": {"name": "Calibri", "size": 11.0, "bold": false, "italic": false, "underline": false,
                   "color": "#000080" | null},  # null: automatic
          "fill": "#C0C0C0" | null,             # solid fill colour
          "align": {"horizontal": "center" | null, "vertical": "top" | null, "wrap": false},
          "numberFormat": "General",
          "border": {"left": "medium" | null, "right": ..., "top": ..., "bottom": ...}
        }
      },
      "merges": ["B6:F6", ...],                 # sorted
      "columns": {"B": 20.0, ...},              # explicit widths in characters, as the spreadsheet program
                                                # shows them (whole pixels: 5.4 shows as 5.43)
      "rows": {"1": 24.0, ...},                 # explicit heights in points
      "images": [ {"from": "A24", "to": "K40", "xOffset": 12, "yOffset": 0,
                   "width": 500, "height": 300, # shown size in pixels
                   "imageWidth": 640, "imageHeight": 384, "format": "png"} ],   # the stored picture
      "freeze": "A8" | null,
      "selection": "B8:V8" | null,
      "page": {"orientation": "landscape" | "portrait" | null, "paperSize": 9 | null,
               "fitToWidth": 1 | null, "fitToHeight": 0 | null, "repeatRows": "$6:$7" | null}
    }
  ]
}

--range limits "cells" to one rectangle; without it every stored cell is listed (keep test workbooks small, or
give a range). The cells of a merged area other than its top left one report only their borders (openpyxl
keeps nothing else of them). Colours are "#RRGGBB"; theme and indexed colours are reported as "theme:N" / "indexed:N".
"""

import datetime
import json
import posixpath
import re
import struct
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl
from openpyxl.utils import get_column_letter, range_boundaries

NS = {
    "m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "rel": "http://schemas.openxmlformats.org/package/2006/relationships",
    "xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
}
R_ID = "{%s}id" % NS["r"]
R_EMBED = "{%s}embed" % NS["r"]
EMU_PER_PIXEL = 9525


def color_of(color):
    if color is None:
        return None
    kind = getattr(color, "type", None)
    if kind == "rgb" and isinstance(color.rgb, str):
        return "#" + color.rgb[-6:].upper()
    if kind == "theme":
        return "theme:%s" % color.theme
    if kind == "indexed":
        return "indexed:%s" % color.indexed
    return None


def xml_color(element):
    if element is None:
        return None
    if "rgb" in element.attrib:
        return "#" + element.attrib["rgb"][-6:].upper()
    if "theme" in element.attrib:
        return "theme:" + element.attrib["theme"]
    if "indexed" in element.attrib:
        return "indexed:" + element.attrib["indexed"]
    return None


def plain(value):
    if isinstance(value, datetime.datetime):
        if value.time() == datetime.time(0, 0):
            return value.date().isoformat()
        return value.isoformat()
    if isinstance(value, (datetime.date, datetime.time)):
        return value.isoformat()
    if isinstance(value, float) and value.is_integer():
        return int(value)
    return value


def rels_of(archive, part):
    folder, name = posixpath.split(part)
    rels_path = posixpath.join(folder, "_rels", name + ".rels")
    if rels_path not in archive.namelist():
        return {}
    root = ET.fromstring(archive.read(rels_path))
    return {r.attrib["Id"]: posixpath.normpath(posixpath.join(folder, r.attrib["Target"]))
            for r in root.findall("rel:Relationship", NS)}


def sheet_parts(archive):
    """Worksheet part names in workbook order."""
    workbook = ET.fromstring(archive.read("xl/workbook.xml"))
    rels = rels_of(archive, "xl/workbook.xml")
    return [rels[s.attrib[R_ID]] for s in workbook.findall("m:sheets/m:sheet", NS)]


def shared_string_runs(archive):
    """Runs of each shared string that has more than plain text (rich text), by index."""
    if "xl/sharedStrings.xml" not in archive.namelist():
        return {}
    root = ET.fromstring(archive.read("xl/sharedStrings.xml"))
    runs_by_index = {}
    for index, si in enumerate(root.findall("m:si", NS)):
        runs = si.findall("m:r", NS)
        if runs:
            runs_by_index[index] = [run_of(r) for r in runs]
    return runs_by_index


def run_of(r):
    props = r.find("m:rPr", NS)
    text = "".join(t.text or "" for t in r.findall("m:t", NS))
    run = {"text": text, "bold": False, "italic": False, "underline": False, "size": None, "color": None,
           "font": None}
    if props is not None:
        run["bold"] = props.find("m:b", NS) is not None
        run["italic"] = props.find("m:i", NS) is not None
        run["underline"] = props.find("m:u", NS) is not None
        size = props.find("m:sz", NS)
        run["size"] = float(size.attrib["val"]) if size is not None else None
        run["color"] = xml_color(props.find("m:color", NS))
        font = props.find("m:rFont", NS)
        run["font"] = font.attrib.get("val") if font is not None else None
    return run


ESCAPE = re.compile("_x([0-9A-Fa-f]{4})_")


def decoded(text):
    """A text of the file as spreadsheet programs show it: every _xHHHH_ is the character HHHH."""
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)


def shown_texts(archive, part):
    """Cell address -> its text as shown, for the text cells of a sheet, from the file's own XML."""
    strings = []
    if "xl/sharedStrings.xml" in archive.namelist():
        root = ET.fromstring(archive.read("xl/sharedStrings.xml"))
        strings = ["".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])) for si in root.findall("m:si", NS)]
    found = {}
    for c in ET.fromstring(archive.read(part)).iter("{%s}c" % NS["m"]):
        kind = c.attrib.get("t")
        if kind == "s":
            found[c.attrib["r"]] = decoded(strings[int(c.find("m:v", NS).text)])
        elif kind == "inlineStr":
            found[c.attrib["r"]] = decoded("".join(t.text or "" for t in c.iter("{%s}t" % NS["m"])))
    return found


def rich_cells(archive, part, runs_by_index):
    """Cell address -> runs, for the cells of a sheet that hold a rich text."""
    if not runs_by_index:
        return {}
    root = ET.fromstring(archive.read(part))
    found = {}
    for c in root.iter("{%s}c" % NS["m"]):
        if c.attrib.get("t") == "s":
            v = c.find("m:v", NS)
            if v is not None and int(v.text) in runs_by_index:
                found[c.attrib["r"]] = runs_by_index[int(v.text)]
        elif c.attrib.get("t") == "inlineStr":
            runs = c.findall("m:is/m:r", NS)
            if runs:
                found[c.attrib["r"]] = [run_of(r) for r in runs]
    return found


def image_size(data):
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        width, height = struct.unpack(">II", data[16:24])
        return "png", width, height
    if data[:2] == b"\xff\xd8":
        return "jpeg", None, None
    if data[:2] == b"BM":
        width, height = struct.unpack("<ii", data[18:26])
        return "bmp", width, abs(height)
    if data[:3] == b"GIF":
        width, height = struct.unpack("<HH", data[6:10])
        return "gif", width, height
    return "unknown", None, None


def images_of(archive, part):
    root = ET.fromstring(archive.read(part))
    drawing = root.find("m:drawing", NS)
    if drawing is None:
        return []
    drawing_part = rels_of(archive, part)[drawing.attrib[R_ID]]
    drawing_rels = rels_of(archive, drawing_part)
    images = []
    for anchor in ET.fromstring(archive.read(drawing_part)):
        pic = anchor.find("xdr:pic", NS)
        if pic is None:
            continue
        start = anchor.find("xdr:from", NS)
        end = anchor.find("xdr:to", NS)

        def cell(marker):
            col = int(marker.find("xdr:col", NS).text)
            row = int(marker.find("xdr:row", NS).text)
            return get_column_letter(col + 1) + str(row + 1)

        ext = anchor.find("xdr:ext", NS)
        if ext is None:
            ext = pic.find("xdr:spPr/a:xfrm/a:ext", NS)
        blip = pic.find("xdr:blipFill/a:blip", NS)
        data = archive.read(drawing_rels[blip.attrib[R_EMBED]])
        kind, width, height = image_size(data)
        images.append({
            "from": cell(start),
            "to": cell(end) if end is not None else None,
            "xOffset": round(int(start.find("xdr:colOff", NS).text) / EMU_PER_PIXEL),
            "yOffset": round(int(start.find("xdr:rowOff", NS).text) / EMU_PER_PIXEL),
            "width": round(int(ext.attrib["cx"]) / EMU_PER_PIXEL) if ext is not None else None,
            "height": round(int(ext.attrib["cy"]) / EMU_PER_PIXEL) if ext is not None else None,
            "imageWidth": width,
            "imageHeight": height,
            "format": kind,
        })
    return images


def cell_of(cell, runs, shown):
    font = cell.font
    border = cell.border
    value = cell.value
    entry = {
        "value": None if cell.data_type == "f" else plain(value),
        "type": "empty" if value is None else cell.data_type,
        "font": {"name": font.name, "size": float(font.sz) if font.sz is not None else None,
                 "bold": bool(font.b), "italic": bool(font.i), "underline": bool(font.u),
                 "color": color_of(font.color)},
        "fill": color_of(cell.fill.fgColor) if cell.fill is not None and cell.fill.fill_type == "solid" else None,
        "align": {"horizontal": cell.alignment.horizontal, "vertical": cell.alignment.vertical,
                  "wrap": bool(cell.alignment.wrap_text)},
        "numberFormat": cell.number_format,
        "border": {side: getattr(border, side).style for side in ("left", "right", "top", "bottom")},
    }
    if cell.data_type == "f":
        entry["formula"] = value
    if runs is not None:
        entry["runs"] = runs
        entry["value"] = "".join(r["text"] for r in runs)
    if shown is not None and shown != entry["value"]:
        entry["shown"] = shown
    return entry


def dump_sheet(ws, archive, part, runs_by_index, limits):
    rich = rich_cells(archive, part, runs_by_index)
    texts = shown_texts(archive, part)
    cells = {}
    if limits:
        rows = ws.iter_rows(min_col=limits[0], min_row=limits[1], max_col=limits[2], max_row=limits[3])
    else:
        rows = ws.iter_rows()
    for row in rows:
        for cell in row:
            if not hasattr(cell, "column_letter"):
                continue  # a merged cell's shadow
            if cell.value is None and not cell.has_style:
                continue
            cells[cell.coordinate] = cell_of(cell, rich.get(cell.coordinate), texts.get(cell.coordinate))
    setup = ws.page_setup
    fit = ws.sheet_properties.pageSetUpPr
    return {
        "name": ws.title,
        "cells": cells,
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
        "columns": column_widths(ws),
        "rows": {str(k): d.height for k, d in sorted(ws.row_dimensions.items()) if d.height is not None},
        "images": images_of(archive, part),
        "freeze": ws.freeze_panes,
        "selection": ws.sheet_view.selection[0].sqref if ws.sheet_view.selection else None,
        "page": {"orientation": setup.orientation,
                 "paperSize": int(setup.paperSize) if setup.paperSize is not None else None,
                 "fitToWidth": (int(setup.fitToWidth) if setup.fitToWidth is not None else 1)
                 if fit is not None and fit.fitToPage else None,
                 "fitToHeight": (int(setup.fitToHeight) if setup.fitToHeight is not None else 1)
                 if fit is not None and fit.fitToPage else None,
                 "repeatRows": ws.print_title_rows},
    }


def column_widths(ws):
    """openpyxl keeps a run of equal columns under its first letter (min..max): list each column."""
    widths = {}
    for dim in ws.column_dimensions.values():
        if dim.width is None or not dim.customWidth or dim.min is None:
            continue
        # The file stores the width with the column's padding of 5 pixels (digits 7 pixels wide).
        pixels = round(dim.width * 7)
        shown = round((pixels - 5) / 7, 2) if pixels > 12 else round(pixels / 12, 2)
        for col in range(dim.min, (dim.max or dim.min) + 1):
            widths[get_column_letter(col)] = shown
    return dict(sorted(widths.items(), key=lambda kv: (len(kv[0]), kv[0])))


DECIMAL_COMMA = re.compile(r"^[-+]?\d*,\d+(?:[eE][-+]?\d+)?$")


def decimal_commas(archive):
    """Numbers written with a decimal comma (as a C library following a Russian locale prints them) in the
    attributes and cell values of every XML part: the format only knows the dot, and openpyxl or a spreadsheet
    program would refuse or "repair" such a file."""
    found = []
    for name in archive.namelist():
        if not name.endswith((".xml", ".rels")):
            continue
        for element in ET.fromstring(archive.read(name)).iter():
            values = [f'{key}="{value}"' for key, value in element.attrib.items() if DECIMAL_COMMA.match(value)]
            if element.tag.rsplit("}", 1)[-1] == "v" and DECIMAL_COMMA.match(element.text or ""):
                values.append(f"<v>{element.text}</v>")
            found += [f"{name}: {v}" for v in values]
    return found


def main(argv):
    args = argv[1:]
    limits = None
    if "--range" in args:
        i = args.index("--range")
        limits = range_boundaries(args[i + 1])
        del args[i:i + 2]
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    path = args[0]
    with zipfile.ZipFile(path) as archive:
        commas = decimal_commas(archive)
    if commas:
        sys.stderr.write("numbers with a decimal comma in the workbook's XML:\n" + "\n".join(commas[:20]) + "\n")
        return 1
    workbook = openpyxl.load_workbook(path)
    with zipfile.ZipFile(path) as archive:
        runs_by_index = shared_string_runs(archive)
        parts = sheet_parts(archive)
        sheets = [dump_sheet(ws, archive, part, runs_by_index, limits)
                  for ws, part in zip(workbook.worksheets, parts)]
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False, indent=1, default=str)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
