"""Compares typed rows that another program read back from karvel's -j or -q output with
python3-dbfread's reading of the same table.

Usage: typed_values.py FORM TABLE [FOUND] < ROWS
  FORM  json    JSON Lines, one object a line (karvel -j, or PostgreSQL's row_to_json)
        sqlite  sqlite3 -json: one JSON array of objects
        pg      like json, from PostgreSQL (SQL's rules for values that were left out)
  FOUND the code page karvel -i says it found in the text of a table that states none
Prints one line per value that differs and exits 1 when any does; else prints
"N records, M values" and exits 0.

dbfread reads the table in the code page karvel takes: the one its .CPG names, else the one
its language-driver byte names, else the one found in the text, else code page 437. A value that dbfread cannot parse (a
number of letters, an impossible date) must come back as text from JSON and as NULL from SQL.
"""
import datetime
import decimal
import json
import pathlib
import sys

import dbfread
from dbfread import DBF, FieldParser
from dbfread.codepages import guess_encoding

INVALID = "invalid"


class Parser(FieldParser):
    """dbfread's own parsers; a value they refuse is marked, not fatal."""

    def parse(self, field, data):
        try:
            return FieldParser.parse(self, field, data)
        except Exception:  # noqa: BLE001 - any refusal is an odd value
            return (INVALID, data)

    def field_type_supported(self, field_type):
        return field_type in "WQ" or FieldParser.field_type_supported(self, field_type)

    def parseW(self, field, data):  # Visual FoxPro blob: a binary memo
        return self.parseG(field, data)

    def parseQ(self, field, data):  # Visual FoxPro varbinary: its bytes
        return (INVALID, data)


FOUND = None


def encoding_of(table):
    path = pathlib.Path(table)
    for side in path.parent.iterdir():
        if side.stem.lower() == path.stem.lower() and side.suffix.lower() == ".cpg":
            name = side.read_bytes().splitlines()[0].decode("ascii").strip()
            if name.isdigit():
                return "utf-8" if name == "65001" else "cp" + name
            return name
    driver = path.read_bytes()[29]
    # dbfread knows no name for FoxPro's UTF-8 driver byte.
    if driver == 0xF0:
        return "utf-8"
    if driver != 0:
        try:
            return guess_encoding(driver)
        except LookupError:
            pass
    return FOUND or "cp437"


def bits_of(table):
    """The null and length bits of a Visual FoxPro table's fields, by field number: each
    varchar or varbinary field takes a length bit, then each nullable field a null bit, in
    field order; none for other tables."""
    head = pathlib.Path(table).read_bytes()
    if head[0] not in (0x30, 0x31, 0x32):
        return {}
    bits, at, field, taken = {}, 32, 0, 0
    while at + 32 <= len(head) and head[at] != 0x0D:
        kind, flags = chr(head[at + 11]), head[at + 18]
        if kind != "0":
            length_bit = null_bit = None
            if kind in "VQ":
                length_bit, taken = taken, taken + 1
            if flags & 0x02:
                null_bit, taken = taken, taken + 1
            bits[field] = (null_bit, length_bit)
        at += 32
        field += 1
    return bits


def is_set(flags, bit):
    return bit is not None and bit // 8 < len(flags) and flags[bit // 8] >> (bit % 8) & 1


def number(value):
    if isinstance(value, bool) or not isinstance(value, (int, float, decimal.Decimal)):
        raise TypeError("not a number: %r" % (value,))
    return decimal.Decimal(value) if not isinstance(value, float) else decimal.Decimal(repr(value))


def same(kind, expected, got, sql, sqlite):
    if isinstance(expected, tuple) and expected and expected[0] == INVALID:
        if kind == "Q":
            return got == expected[1].hex().upper()
        return got is None if sql else (got is None or isinstance(got, str))
    if expected is None:
        return got is None
    if isinstance(expected, bytes):  # a binary memo
        return got == expected.hex().upper()
    if isinstance(expected, str):
        if not isinstance(got, str):
            return False
        if kind in "MGPWB":
            # dbfread reads a dBase IV memo 8 bytes too far (its stated length counts the
            # block's header) and keeps a block's zero padding: karvel's end is compared.
            expected, got = expected.rstrip("\x00"), got.rstrip("\x00")
            if len(expected) > len(got) and expected.startswith(got) and len(expected) - len(got) <= 8:
                expected = got
        if sql:
            expected = expected.replace("\x00", "")
        if kind in "CV":
            return got.rstrip("\x00 ") == expected.rstrip("\x00 ")
        return got == expected
    if isinstance(expected, bool):
        if sqlite:
            return got in (0, 1) and bool(got) == expected
        return got is expected
    if isinstance(expected, datetime.datetime):
        if not isinstance(got, str):
            return False
        stamp = datetime.datetime.fromisoformat(got)
        return abs((stamp - expected).total_seconds()) <= 0.5
    if isinstance(expected, datetime.date):
        return got == expected.isoformat()
    if isinstance(expected, (int, float, decimal.Decimal)):
        try:
            if isinstance(expected, float) or sqlite:
                return float(number(got)) == float(expected)
            return number(got) == decimal.Decimal(expected)
        except (TypeError, decimal.InvalidOperation):
            return False
    return False


def in_order(rows, records, kinds):
    """PostgreSQL returns a table's rows in the order of its pages, which is not always the
    order they were inserted in: the rows are put back in dbfread's order by their text
    values (the rows that share them keep their own order)."""

    def key(values):
        return tuple((value or "").replace("\x00", "").rstrip(" ") if kind in "CV" else None
                     for kind, value in values)

    waiting = {}
    for row in rows:
        texts = [(kind, value if isinstance(value, str) or value is None else "")
                 for kind, (_, value) in zip([k for k in kinds if k != "0"], row)]
        waiting.setdefault(key(texts), []).append(row)
    ordered = []
    for record in records:
        texts = [(kind, value if isinstance(value, str) or value is None else "")
                 for kind, (_, value) in zip(kinds, record) if kind != "0"]
        candidates = waiting.get(key(texts))
        if candidates:
            ordered.append(candidates.pop(0))
    return ordered if len(ordered) == len(rows) else rows


def main():
    global FOUND
    form, table = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        FOUND = sys.argv[3]
    text = sys.stdin.buffer.read().decode("utf-8")
    pairs = lambda items: items  # noqa: E731 - keeps the order of keys
    if form == "sqlite":
        rows = json.loads(text, parse_float=decimal.Decimal, object_pairs_hook=pairs) if text.strip() else []
    else:
        rows = [json.loads(line, parse_float=decimal.Decimal, object_pairs_hook=pairs)
                for line in text.split("\n") if line]
    dbf = DBF(table, encoding=encoding_of(table), parserclass=Parser, recfactory=None,
              ignore_missing_memofile=True, char_decode_errors="replace")
    kinds = [field.type for field in dbf.fields]
    records = list(dbf)
    # The null flags and a varchar's own length, which dbfread does not read: from the
    # raw bytes of each record.
    bits = bits_of(table)
    if bits:
        raw = DBF(table, raw=True, recfactory=None, ignore_missing_memofile=True,
                  parserclass=Parser)
        encoding = encoding_of(table)
        for index, fields in enumerate(raw):
            flags = next((value for kind, (_, value) in zip(kinds, fields) if kind == "0"), b"")
            record = list(records[index])
            for k, (name, value) in enumerate(fields):
                null_bit, length_bit = bits.get(k, (None, None))
                if is_set(flags, null_bit):
                    record[k] = (name, None)
                elif is_set(flags, length_bit):
                    value = value[: value[-1]]
                    record[k] = (name, value.hex().upper() if kinds[k] == "Q"
                                 else value.decode(encoding, "replace"))
            records[index] = record
    faults = []
    if form == "pg":
        rows = in_order(rows, records, kinds)
    if len(rows) != len(records):
        faults.append("%d rows, dbfread reads %d records" % (len(rows), len(records)))
    values = 0
    for number_, (record, row) in enumerate(zip(records, rows), 1):
        expected = [(kind, value) for kind, (_, value) in zip(kinds, record) if kind != "0"]
        if len(expected) != len(row):
            faults.append("row %d: %d values, dbfread reads %d" % (number_, len(row), len(expected)))
            continue
        for (kind, want), (key, got) in zip(expected, row):
            values += 1
            if not same(kind, want, got, form != "json", form == "sqlite"):
                faults.append("row %d %s (%s): %r, dbfread reads %r" % (number_, key, kind, got, want))
    for fault in faults[:40]:
        print(fault)
    if faults:
        sys.exit(1)
    print("%d records, %d values" % (len(records), values))


main()
