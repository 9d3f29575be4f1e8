#!/usr/bin/python3
"""Writes the workbook fixtures of the spreadsheet reader tests.

Run from this folder:  /usr/bin/python3 make_fixtures.py
Needs Debian's python3-openpyxl and python3-xlwt (apt-get install python3-openpyxl python3-xlwt).
"""
import datetime
import io
import zipfile

import openpyxl
import xlwt

# The same small sheet in both formats: a names row, numbers, texts, booleans,
# empty cells, a date and a cell far to the right (AB7).
ROWS = [
    ["year", "gdp", "note", "ok"],
    [1990, 1.5, "first", True],
    [1991, None, "second", False],
    [1992, -0.00225, None, True],
]
DATE = datetime.datetime(2020, 1, 15, 12, 0, 0)  # serial 43845.5

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for row in ROWS:
    ws.append(row)
ws["A6"] = DATE
ws["AB7"] = 42
wb.create_sheet("Other")["A1"] = "other sheet"
# A chart sheet placed first: the first *worksheet* is still "Data".
wb.create_chartsheet("Chart", 0)
wb.save("book.xlsx")

# A sheet whose first row holds a number: it names no columns.
wb = openpyxl.Workbook()
wb.active.append(["id", 7.25, None, "x"])
wb.active.append([None, 1e-300, True, "y"])
wb.save("plain.xlsx")

book = xlwt.Workbook()
sheet = book.add_sheet("Data")
for r, row in enumerate(ROWS):
    for c, v in enumerate(row):
        if v is not None:
            sheet.write(r, c, v)
sheet.write(5, 0, DATE, xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss"))
sheet.write(6, 27, 42)
book.add_sheet("Other").write(0, 0, "other sheet")
book.save("book.xls")

# A hand-written workbook with what the usual writers leave out: element
# prefixes, inline and rich-text strings with a phonetic guide, formula text,
# error values, rows and cells without references, and a row without its
# number whose cell has one.
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
parts = {
    "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
    "_rels/.rels": f'<Relationships xmlns="{PKG}"><Relationship Id="r1" Type="{REL}/officeDocument" Target="/book/main.xml"/></Relationships>',
    "book/main.xml": f'<x:workbook xmlns:x="{MAIN}" xmlns:rel="{REL}"><x:sheets>'
    '<x:sheet name="Hand &amp; made" sheetId="1" rel:id="s1"/></x:sheets></x:workbook>',
    "book/_rels/main.xml.rels": f'<Relationships xmlns="{PKG}">'
    f'<Relationship Id="s1" Type="{REL}/worksheet" Target="sheets/../sheets/one.xml"/>'
    f'<Relationship Id="t1" Type="{REL}/sharedStrings" Target="strings.xml"/></Relationships>',
    "book/strings.xml": f'<x:sst xmlns:x="{MAIN}"><x:si><x:t>plain</x:t></x:si>'
    '<x:si><x:r><x:t xml:space="preserve">rich </x:t></x:r><x:r><x:t>text</x:t></x:r>'
    "<x:rPh><x:t>guide</x:t></x:rPh></x:si></x:sst>",
    "book/sheets/one.xml": f'<x:worksheet xmlns:x="{MAIN}"><x:sheetData>'
    '<x:row><x:c t="inlineStr"><x:is><x:t>a &lt;b&gt;</x:t></x:is></x:c><x:c t="s"><x:v>1</x:v></x:c>'
    '<x:c t="str"><x:v>formula text</x:v></x:c></x:row>'
    '<x:row><x:c><x:v>1e3</x:v></x:c><x:c/><x:c t="e"><x:v>#N/A</x:v></x:c><x:c t="s"><x:v>0</x:v></x:c></x:row>'
    '<x:row r="5"><x:c r="C5" t="b"><x:v>1</x:v></x:c><x:c><x:v>-7</x:v></x:c></x:row>'
    '<x:row><x:c r="B7"><x:v>2.5</x:v></x:c></x:row>'
    "</x:sheetData></x:worksheet>",
}


def write_zip(name, entries):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for part, text in entries.items():
            z.writestr(part, text)


write_zip("handmade.xlsx", parts)
# A zip that is not a workbook.
write_zip("notbook.xlsx", {"readme.txt": "just a zip\n"})
# A workbook whose worksheet XML is cut off.
broken = dict(parts)
broken["book/sheets/one.xml"] = parts["book/sheets/one.xml"][:120]
write_zip("broken.xlsx", broken)
# A single cell in the far corner: a file of a few hundred bytes that claims
# the largest sheet there is.
corner = dict(parts)
corner["book/sheets/one.xml"] = (
    f'<worksheet xmlns="{MAIN}"><sheetData><row r="1048576"><c r="XFD1048576"><v>1</v></c>'
    "</row></sheetData></worksheet>"
)
write_zip("corner.xlsx", corner)
# An .xls cut short after its header.
with open("book.xls", "rb") as f:
    head = f.read(1536)
with open("damaged.xls", "wb") as f:
    f.write(head)
# An .xls cut short with three bytes changed, found by mutating book.xls: it
# makes libfreexl 1.0.6 read outside a buffer while converting a string.
with open("book.xls", "rb") as f:
    crafted = bytearray(f.read()[:2648])
for at, value in ((358, 87), (452, 221), (1432, 203)):
    crafted[at] = value
with open("crafted.xls", "wb") as f:
    f.write(crafted)
