#!/usr/bin/env python3
"""Writes the sample tables of examples/: small dBase III+ files that show the report.

CDS.DBF    a record collection: character, numeric, date and logical fields, one deleted
           record and one record with blank fields.
PEOPLE.DBF a member list with an empty value, a value with leading blanks and a deleted
           record.
WIDE.DBF   one table of 40 fields of every type, to show a long structure section.
NOTES.DBF  a contact log with a memo field, its texts in NOTES.DBT (dBase III), to show
           option -m.

The output is deterministic (fixed header dates, no clock, no randomness), so running the
script again reproduces the committed files byte for byte. Standard library only.

    python3 tools/make_examples.py [output-directory]   # default: examples/ of the repository
"""

import pathlib
import struct
import sys

# The last-update date every header carries: 1992-06-15.
UPDATE = (92, 6, 15)


def table(fields, records, version=0x03):
    """The bytes of a dBase III+ table (without memo file, unless version says so).

    fields: (name, type letter, length, decimals); records: (deleted, values) where each
    value is already formatted for its field (numbers right-aligned, dates YYYYMMDD).
    """
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(length for _, _, length, _ in fields)
    out = bytearray(struct.pack("<B3BIHH20x", version, *UPDATE, len(records),
                                header_length, record_length))
    for name, kind, length, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"),
                           length, decimals)
    out += b"\x0d"
    for deleted, values in records:
        out += b"*" if deleted else b" "
        for (name, kind, length, _), value in zip(fields, values):
            data = value.encode("ascii")
            if len(data) > length:
                raise ValueError(f"{name}: {value!r} is longer than {length}")
            out += data.rjust(length) if kind == "N" else data.ljust(length)
    out += b"\x1a"
    return bytes(out)


def cds():
    fields = [("ARTIST", "C", 20, 0), ("TITLE", "C", 28, 0), ("YEAR", "N", 4, 0),
              ("PRICE", "N", 6, 2), ("BOUGHT", "D", 8, 0), ("LENT", "L", 1, 0)]
    rows = [
        (False, ["Miles Davis", "Kind of Blue", "1959", "12.90", "19910302", "F"]),
        (False, ["Glenn Gould", "Goldberg Variations", "1981", "15.50", "19911120", "T"]),
        (True, ["Unknown Artist", "Scratched Copy", "1988", "1.00", "19900101", "F"]),
        (False, ["Kraftwerk", "Trans-Europa Express", "1977", "9.99", "19920114", "F"]),
        (False, ["Nina Simone", "Pastel Blues", "1965", "", "", "?"]),
        (False, ["Arvo Part", "Tabula Rasa", "1984", "18.00", "19920530", "F"]),
    ]
    return table(fields, rows)


def people():
    fields = [("NAME", "C", 20, 0), ("CITY", "C", 16, 0), ("BORN", "D", 8, 0),
              ("AGE", "N", 3, 0), ("MEMBER", "L", 1, 0), ("NOTE", "C", 30, 0)]
    rows = [
        (False, ["Anna Mueller", "Munich", "19520417", "40", "T", "founding member"]),
        (False, ["Joerg Schaefer", "Cologne", "19681103", "23", "F", ""]),
        (True, ["Left Club", "Nowhere", "19700101", "22", "F", "moved away"]),
        (False, ["Maria Lopez", "Sevilla", "19811224", "10", "T", "youngest member"]),
        (False, ["Ole Hansen", "Aarhus", "19450605", "47", "T", "  indented note"]),
    ]
    return table(fields, rows)


def wide():
    kinds = ["C", "N", "D", "L"]
    fields = []
    for k in range(40):
        kind = kinds[k % 4]
        length = {"C": 6 + k % 9, "N": 5, "D": 8, "L": 1}[kind]
        fields.append((f"FIELD_{k + 1:02d}", kind, length, 0))
    samples = {"C": lambda k, r: f"R{r}F{k + 1}", "N": lambda k, r: str((k + 1) * (r + 3)),
               "D": lambda k, r: f"1992{(k % 12) + 1:02d}{r + 10:02d}",
               "L": lambda k, r: "TF"[(k + r) % 2]}
    rows = [(False, [samples[kind](k, r) for k, (_, kind, _, _) in enumerate(fields)])
            for r in range(3)]
    return table(fields, rows)


def memo_file(texts):
    """The bytes of a dBase III .DBT holding texts, and the block number of each (0 for an
    empty text, which has no block)."""
    out = bytearray(512)
    numbers = []
    for text in texts:
        if not text:
            numbers.append(0)
            continue
        numbers.append(len(out) // 512)
        out += text.encode("ascii") + b"\x1a\x1a"
        out += bytes(-len(out) % 512)
    struct.pack_into("<I", out, 0, len(out) // 512)
    return bytes(out), numbers


def notes():
    texts = [
        "Called about the late delivery.\r\nPromised a discount of 5 % on the next order.",
        "",
        "Prefers letters to phone calls.   \r\n\r\nAddress changed in May:\r\n"
        "  Lindenallee 12\r\n  Ulm\r\n\r\n",
        "Account closed.",
    ]
    memo, numbers = memo_file(texts)
    fields = [("NAME", "C", 16, 0), ("NOTES", "M", 10, 0)]
    # Block numbers stand right-aligned, as dBase writes them; no block, blanks.
    block = [str(number).rjust(10) if number else "" for number in numbers]
    rows = [(False, ["Anna Mueller", block[0]]), (False, ["Joerg Schaefer", block[1]]),
            (False, ["Maria Lopez", block[2]]), (True, ["Left Club", block[3]])]
    return table(fields, rows, version=0x83), memo


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "examples"
    target.mkdir(parents=True, exist_ok=True)
    for name, maker in (("CDS.DBF", cds), ("PEOPLE.DBF", people), ("WIDE.DBF", wide)):
        (target / name).write_bytes(maker())
    table_bytes, memo_bytes = notes()
    (target / "NOTES.DBF").write_bytes(table_bytes)
    (target / "NOTES.DBT").write_bytes(memo_bytes)


if __name__ == "__main__":
    main()
