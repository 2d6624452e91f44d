#!/usr/bin/python3
"""Writes the python3-dbf tables of tests/e2e/foreign and the .expected reading of a table.

Used by make_foreign_tables.sh, run once by hand. "write DIR" makes the python3-dbf tables
in DIR; "expect TABLE..." writes TABLE's reading by python3-dbfread beside it, with the
table's name and the extension .expected, and the header values that dbfread reads with the
extension .facts; "expect-into DIR TABLE..." writes both into DIR instead (for the sample
tables of examples/, whose readings live with the tests). Runs with Debian's python3, where
the two modules live.

An .expected file is plain text, one item a line, every byte string hex-encoded ("-" for
an empty one) so that a test needs no parser beyond splitting at blanks:
    records COUNT                  the header's record count
    length LENGTH                  the header's record length
    field NAME TYPE LENGTH         one per field: the name as dbfread reads it, the type
                                   letter (both hex) and the length in decimal
    live NUMBER VALUE...           one per live record: its 1-based record number and each
                                   field's raw bytes with trailing blanks removed
    memo NAME KIND VALUE           after a live record's line, one per memo field whose
                                   memo dbfread reads: the field's name, "text" or
                                   "binary", and the memo's bytes
Deleted records have no line; their numbers are skipped.

A .facts file holds what dbfread takes from the header, one item a line, in decimal:
    version BYTE                   the version byte
    update YYYY-MM-DD              the date of the last update as dbfread reads it
    header LENGTH                  the header length
    length LENGTH                  the record length
    records COUNT                  the record count
    driver BYTE                    the language-driver byte
    deleted COUNT                  the number of records dbfread finds deleted
    memo NAME                      the memo file that dbfread opens (hex), "-" for none
    decimals COUNT...              each field's decimal count

python3-dbfread reads a dBase IV memo as the stored length of bytes after the block's
8-byte start, while that length counts the start itself; the 8 bytes it reads beyond the
memo (the block's zero padding) are not part of the reading.
"""

import datetime
import os
import sys

import dbf
import dbfread

MEMO_TYPES = "MGPB"
DBASE_IV = (0x8B, 0xCB, 0xFB)
VISUAL_FOXPRO = (0x30, 0x31, 0x32)

# Memo texts for every writer: each line end the listing knows (0x8D 0x0A is the soft return
# of dBase, written here as cp437's "ì" and LF), trailing blanks, empty lines inside and at
# the end, leading blanks and tabs, bytes above 127, an empty memo, and a long one that
# takes several fills of a read buffer.
MEMO_TEXTS = [
    "one line",
    "line one \r\nline two\r\n\r\nafter an empty line   \r\n\r\n  \r\n",
    "LF only\nsecond\n",
    "CR only\rsecond",
    "soft ì\nreturn",
    "",
    "   leading blanks stay\r\n\ttab",
    "Müller, Straße ½ ▒",
    "".join(f"line {i} of a long memo  \r\n" for i in range(1, 651)),
]


class MemoParser(dbfread.FieldParser):
    """Parses memo fields only; every other value stays the raw bytes."""

    def parse(self, field, data):
        if field.type in MEMO_TYPES:
            return super().parse(field, data)
        return data


def hexed(data):
    return data.hex() if data else "-"


def make(directory, name, fields, rows, dbf_type="db3", codepage=None, deleted=()):
    path = os.path.join(directory, name)
    options = {"dbf_type": dbf_type}
    if codepage:
        options["codepage"] = codepage
    table = dbf.Table(path, fields, **options)
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    for number in deleted:
        dbf.delete(table[number - 1])
    table.close()


def write(directory):
    people = [
        ("Smith", 42, datetime.date(1990, 5, 17), True),
        ("Jones", 7, datetime.date(2001, 1, 1), False),
        ("Brown", 0, None, None),
        ("Miller", 123, datetime.date(1969, 7, 20), True),
        ("", 5, None, False),
        ("Taylor", 99, datetime.date(2024, 2, 29), True),
    ]
    people_spec = "NAME C(20); AGE N(3,0); BORN D; ACTIVE L"
    # Deleted records first, in the middle and last: the listing keeps record numbers.
    make(directory, "DELETED.DBF", people_spec, people, deleted=(1, 3, 4, 6))
    make(directory, "EMPTY.DBF", people_spec, [])

    long_text = "".join(chr(ord("A") + i % 26) for i in range(254))
    make(directory, "LONGCHAR.DBF", "TEXT C(254); TAIL C(254); N N(4,0)",
         [(long_text, "ends in blanks" + " " * 100, 1),
          ("", long_text[:253] + "!", 2),
          ("short", "", 3)])

    # Code page 437 letters and box-drawing bytes, all above 127.
    make(directory, "HIGHBYTE.DBF", "NAME C(16); CITY C(16)",
         [("Müller", "Köln"), ("Straße", "Zürich"), ("Æble ½ ▒│┤", "ÿ")],
         codepage="cp437")

    make(directory, "MEMO.DBF", "TITLE C(12); NOTES M; QTY N(5,0)",
         [("first", "a memo of one line", 1),
          ("second", "", 2),
          ("third", "a longer memo\r\nover two lines " + "x" * 600, 3)],
         deleted=(2,))

    foxpro_rows = [("Anna", "memo one", 12, True, datetime.date(2020, 12, 31)),
                   ("Bert", "", 3, False, None),
                   ("Carl", "memo three", 7, None, datetime.date(1999, 1, 1))]
    make(directory, "FOXPRO.DBF", "NAME C(10); NOTES M; QTY N(4,0); FLAG L; DAY D",
         foxpro_rows, dbf_type="fp", deleted=(2,))
    # Integer, double and date-time fields hold binary bytes; none of the values below
    # holds a CR LF pair, which would split a report line.
    make(directory, "VISUAL.DBF",
         "NAME C(10); NOTES M; COUNT I; AMOUNT B; STAMP T; PRICE Y; DAY D",
         [("Anna", "visual memo", 7, 1.5, datetime.datetime(2020, 1, 2, 3, 4, 5), 12.25,
           datetime.date(2021, 1, 1)),
          ("Bert", "", -1, -2.75, datetime.datetime(1999, 12, 31, 23, 59, 59), 0,
           datetime.date(1980, 6, 30)),
          ("Carl", "gone", 65536, 0.0, None, 1, None)],
         dbf_type="vfp", deleted=(3,))

    # Decimal counts, and a code page in the language-driver byte.
    make(directory, "DECIMALS.DBF", "PRICE N(8,2); RATE N(12,5); QTY N(4,0); NAME C(6)",
         [(12.5, 0.125, 3, "Anna"), (-0.01, 1234.56789, 0, "Bert")], codepage="cp850")

    binary = bytes(range(256))
    make(directory, "MEMOLINE.DBF", "N N(2,0); NOTES M",
         [(i, text) for i, text in enumerate(MEMO_TEXTS, start=1)], codepage="cp437",
         deleted=(3,))
    make(directory, "FOXMEMO.DBF", "N N(2,0); NOTES M; PICTURE P; OBJECT G",
         [(i, text, binary if i % 3 == 0 else b"", b"\r\n" * i if i % 2 else b"")
          for i, text in enumerate(MEMO_TEXTS, start=1)],
         dbf_type="fp", codepage="cp437")
    make(directory, "VFPMEMO.DBF", "N N(2,0); NOTES M; OBJECT G",
         [(i, text, binary if i % 2 else b"") for i, text in enumerate(MEMO_TEXTS, start=1)],
         dbf_type="vfp", codepage="cp437", deleted=(5,))


def memo_readings(path, version, fields):
    """Yields, for each live record in turn, the "memo" lines of its memo fields."""
    memo_fields = [field for field in fields
                   if field.type in MEMO_TYPES
                   and not (field.type == "B" and version in VISUAL_FOXPRO)]
    if not memo_fields:
        while True:
            yield []
    table = dbfread.DBF(path, encoding="latin1", parserclass=MemoParser, load=True)
    for record in table.records:
        lines = []
        for field in memo_fields:
            memo = record[field.name]
            if memo is None:
                continue
            if isinstance(memo, str):
                kind, memo = "text", memo.encode("latin1")
                if version in DBASE_IV:
                    if memo[-8:] != bytes(8):
                        sys.exit(f"{path}: a dBase IV memo of {field.name} is not followed by "
                                 "the block's zero padding")
                    memo = memo[:-8]
            else:
                kind = "binary"
            lines.append(f"memo {hexed(field.name.encode('latin1'))} {kind} {hexed(memo)}")
        yield lines



def expect(path, directory=None):
    # latin-1 maps every byte to one character, so a name encodes back to its bytes.
    table = dbfread.DBF(path, raw=True, encoding="latin1", load=True,
                        ignore_missing_memofile=True)
    header = table.header
    with open(path, "rb") as stream:
        data = stream.read()
    flags = [data[header.headerlen + i * header.recordlen:header.headerlen + i * header.recordlen + 1]
             for i in range(header.numrecords)]
    deleted_count = sum(1 for flag in flags if flag == b"*")
    if deleted_count != len(table.deleted) or len(flags) - deleted_count != len(table.records):
        sys.exit(f"{path}: deletion flags disagree with dbfread")
    lines = [f"records {header.numrecords}", f"length {header.recordlen}"]
    for field in table.fields:
        lines.append(f"field {hexed(field.name.encode('latin1'))} "
                     f"{hexed(field.type.encode('latin1'))} {field.length}")
    memos = memo_readings(path, data[0], table.fields)
    live = iter(table.records)
    for number, flag in enumerate(flags, start=1):
        if flag == b"*":
            continue
        record = next(live)
        values = []
        for field in table.fields:
            value = record[field.name].rstrip(b" ")
            if b"\r\n" in value:
                sys.exit(f"{path}: record {number} holds CR LF in {field.name}")
            values.append(hexed(value))
        lines.append(" ".join([f"live {number}"] + values))
        lines += next(memos)
    base = os.path.splitext(path)[0]
    if directory:
        base = os.path.join(directory, os.path.basename(base))
    with open(base + ".expected", "w", encoding="ascii") as stream:
        stream.write("\n".join(lines) + "\n")

    memo = os.path.basename(table.memofilename) if table.memofilename else ""
    facts = [f"version {header.dbversion}", f"update {table.date.isoformat()}",
             f"header {header.headerlen}", f"length {header.recordlen}",
             f"records {header.numrecords}", f"driver {header.language_driver}",
             f"deleted {len(table.deleted)}", f"memo {hexed(memo.encode('latin1'))}",
             " ".join(["decimals"] + [str(field.decimal_count) for field in table.fields])]
    with open(base + ".facts", "w", encoding="ascii") as stream:
        stream.write("\n".join(facts) + "\n")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        write(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "expect":
        for path in sys.argv[2:]:
            expect(path)
    elif len(sys.argv) >= 4 and sys.argv[1] == "expect-into":
        os.makedirs(sys.argv[2], exist_ok=True)
        for path in sys.argv[3:]:
            expect(path, sys.argv[2])
    else:
        sys.exit("usage: foreign_tables.py write DIR | expect TABLE... | expect-into DIR TABLE...")


if __name__ == "__main__":
    main()
