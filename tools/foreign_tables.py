#!/usr/bin/python3
"""Writes the python3-dbf tables of tests/e2e/foreign and the .expected reading of a table.

Used by make_foreign_tables.sh, run once by hand. "write DIR" makes the python3-dbf tables
in DIR; "expect TABLE..." writes TABLE's reading by python3-dbfread beside it, with the
table's name and the extension .expected, and the header values that dbfread reads with the
extension .facts; "expect-into DIR TABLE..." writes both into DIR instead (for the sample
tables of examples/, whose readings live with the tests). "write-coded DIR" makes the
python3-dbf and ogr2ogr tables of tests/e2e/coded (text in code pages, Visual FoxPro binary
fields); "decode TABLE OPTIONS ENCODING..." writes TABLE's decoded reading, TABLE.decoded
(see decode below). Runs with Debian's python3, where the two modules live.

An .expected file is plain text, one item a line, every byte string hex-encoded ("-" for
an empty one) so that a test needs no parser beyond splitting at blanks:
    records COUNT                  the header's record count
    length LENGTH                  the header's record length
    field NAME TYPE LENGTH         one per field: the name as dbfread reads it, the type
                                   letter (both hex) and the length in decimal
    live NUMBER VALUE...           one per live record: its 1-based record number and each
                                   field's raw bytes with trailing blanks removed
    memo NAME KIND VALUE [UTF8]    after a live record's line, one per memo field whose
                                   memo dbfread reads: the field's name, "text" or
                                   "binary", the memo's bytes, and for the text of a
                                   table whose language-driver byte names a code page,
                                   the text as dbfread decodes it, in UTF-8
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

import csv
import datetime
import os
import shutil
import subprocess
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
    people_fields = "NAME C(20); AGE N(3,0); BORN D; ACTIVE L"
    # Deleted records first, in the middle and last: the listing keeps record numbers.
    make(directory, "DELETED.DBF", people_fields, people, deleted=(1, 3, 4, 6))
    make(directory, "EMPTY.DBF", people_fields, [])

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


def memo_readings(path, version, language_driver, fields):
    """Yields, for each live record in turn, the "memo" lines of its memo fields."""
    memo_fields = [field for field in fields
                   if field.type in MEMO_TYPES
                   and not (field.type == "B" and version in VISUAL_FOXPRO)]
    if not memo_fields:
        while True:
            yield []
    table = dbfread.DBF(path, encoding="latin1", parserclass=MemoParser, load=True)
    # The text in UTF-8 as dbfread decodes it in the code page of the language-driver byte,
    # for the tables that state one.
    decoded = (dbfread.DBF(path, parserclass=MemoParser, load=True).records
               if language_driver else [None] * len(table.records))
    for record, text_record in zip(table.records, decoded):
        lines = []
        for field in memo_fields:
            memo = record[field.name]
            if memo is None:
                continue
            utf8 = ""
            if isinstance(memo, str):
                kind, memo = "text", memo.encode("latin1")
                if version in DBASE_IV:
                    if memo[-8:] != bytes(8):
                        sys.exit(f"{path}: a dBase IV memo of {field.name} is not followed by "
                                 "the block's zero padding")
                    memo = memo[:-8]
                if text_record is not None:
                    utf8 = " " + hexed(text_record[field.name].encode("utf-8"))
            else:
                kind = "binary"
            lines.append(f"memo {hexed(field.name.encode('latin1'))} {kind} {hexed(memo)}{utf8}")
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
    memos = memo_readings(path, data[0], data[29], table.fields)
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


# A text in each code page, of letters the code page has: (code page, first, second).
CODED_TEXTS = [
    ("cp437", ["Müller Köln", "Straße ½ ░▒▓│┤", "ÿ ñ Ç é"]),
    ("cp850", ["Ærøskøbing", "Señor façade", "ÀÉÎÕÜ ¤®©"]),
    ("cp852", ["Łódź Węgrzyn", "Žluťoučký kůň", "Příliš ĂŐŰ"]),
    ("cp866", ["Привет Москва", "Съешь ещё", "ёЁ №"]),
    ("cp1250", ["Łódź Őrség", "Žluťoučký kůň", "Ţară „x”"]),
    ("cp1251", ["Привет Україна", "Ђорђе № €", "Съешь ещё"]),
    ("cp1252", ["Café naïve", "Œuvre “quoted” €5", "Straße ÀÿŽ"]),
    ("cp936", ["中文字段", "北京 上海", "汉字 abc"]),
    ("cp932", ["日本語テキスト", "東京 ｶﾀｶﾅ", "ひらがな abc"]),
]


def coded_name(codepage):
    return codepage.upper().replace("CP", "")


def write_coded(directory):
    # The code page stated in the language-driver byte, which python3-dbf sets.
    for codepage, texts in CODED_TEXTS:
        make(directory, f"LD{coded_name(codepage)}.DBF", "TEXT C(30); N N(3,0)",
             [(text, i) for i, text in enumerate(texts, start=1)], codepage=codepage)
    # The code page stated in a .cpg beside the table, which ogr2ogr writes (its byte 29
    # stays 0), from a CSV in UTF-8.
    for codepage, texts in CODED_TEXTS + [("UTF-8", CODED_TEXTS[3][1] + CODED_TEXTS[7][1])]:
        name = "CPG" + coded_name(codepage).replace("UTF-8", "UTF8")
        source = os.path.join(directory, name + ".csv")
        with open(source, "w", encoding="utf-8", newline="") as stream:
            writer = csv.writer(stream)
            writer.writerow(["TEXT", "N"])
            for i, text in enumerate(texts, start=1):
                writer.writerow([text, i])
        with open(source + "t", "w", encoding="ascii") as stream:
            stream.write("String(40),Integer(3)\n")
        subprocess.run(["ogr2ogr", "-q", "-f", "ESRI Shapefile", "-lco", f"ENCODING={codepage}",
                        os.path.join(directory, name.lower() + ".dbf"), source], check=True)
        os.remove(source)
        os.remove(source + "t")
        os.rename(os.path.join(directory, name.lower() + ".dbf"),
                  os.path.join(directory, name + ".DBF"))
    # A .cpg that names the code page by its number, and one that overrides byte 29.
    shutil.copy(os.path.join(directory, "CPG1250.DBF"), os.path.join(directory, "NUM1250.DBF"))
    with open(os.path.join(directory, "NUM1250.cpg"), "w", encoding="ascii") as stream:
        stream.write("1250\r\n")
    shutil.copy(os.path.join(directory, "CPGUTF8.DBF"), os.path.join(directory, "NUM65001.DBF"))
    with open(os.path.join(directory, "NUM65001.CPG"), "w", encoding="ascii") as stream:
        stream.write("65001\n")
    shutil.copy(os.path.join(directory, "LD866.DBF"), os.path.join(directory, "BOTH.DBF"))
    with open(os.path.join(directory, "BOTH.cpg"), "w", encoding="ascii") as stream:
        stream.write("CP1251")

    # Visual FoxPro binary fields, nullable fields, and control bytes in a character value.
    # The nullable fields come first: python3-dbf gives each field the null bit of its
    # position among all fields, where the bits are counted over the nullable fields alone,
    # and the two agree only so.
    make(directory, "BINARY.DBF",
         "NAME C(12) null; COUNT I null; STAMP T null; NOTES M null; AMOUNT B; PRICE Y; DAY D",
         [("Müller", 7, datetime.datetime(2020, 1, 2, 3, 4, 5), "a memo", 3.25, 12.34,
           datetime.date(2021, 1, 1)),
          ("tab\there", -2147483646, datetime.datetime(1999, 12, 31, 23, 59, 59), "", -1e-07,
           -0.01, datetime.date(1980, 6, 30)),
          (dbf.Null, dbf.Null, dbf.Null, dbf.Null, 1e+20, 0, None),
          ("a\nb\x7f", 2147483646, None, "third", 100000.0, 123456789.1234,
           datetime.date(2000, 2, 29)),
          ("Zoë", 0, datetime.datetime(1, 1, 1, 0, 0, 0), None, 0.1, -5.5, None)],
         dbf_type="vfp", codepage="cp1252")


def to_chars(number):
    """The shortest text of a double as C++'s std::to_chars writes it: the shortest digits
    that read back as the same double, in fixed or in exponent notation, whichever is shorter
    (fixed on a tie); a whole number in fixed notation shows its exact digits."""
    if number != number:
        return "nan"
    if number in (float("inf"), float("-inf")):
        return "inf" if number > 0 else "-inf"
    text = repr(number)
    sign = ""
    if text.startswith("-"):
        sign, text = "-", text[1:]
    mantissa, _, exponent = text.partition("e")
    exponent = int(exponent) if exponent else 0
    whole, _, fraction = mantissa.partition(".")
    digits = (whole + fraction).lstrip("0")
    # The position of the decimal point after the first digit of digits.
    point = len(whole) + exponent - (len(whole + fraction) - len((whole + fraction).lstrip("0")))
    digits = digits.rstrip("0") or "0"
    if digits == "0":
        return sign + "0"
    if point <= 0:
        fixed = "0." + "0" * -point + digits
    elif point >= len(digits):
        # A whole number in fixed notation shows all its digits exactly, as C++ does.
        fixed = str(int(abs(number)))
    else:
        fixed = digits[:point] + "." + digits[point:]
    power = point - 1
    scientific = digits[0] + ("." + digits[1:] if len(digits) > 1 else "") + \
        ("e-" if power < 0 else "e+") + f"{abs(power):02d}"
    return sign + (fixed if len(fixed) <= len(scientific) else scientific)


def escaped(text):
    return "".join(f"\\x{ord(c):02X}" if ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)


def decoded_reading(path, options, encoding):
    """The values that karvel OPTIONS lists, as python3-dbfread decodes them with ENCODING
    ("-" for the bytes as stored): one "live NUMBER VALUE..." line a live record."""
    with open(path, "rb") as stream:
        data = stream.read()
    visual = data[0] in (0x30, 0x31, 0x32)
    binary = "b" in options and visual
    raw = dbfread.DBF(path, raw=True, encoding="latin1", load=True, ignore_missing_memofile=True)
    text = dbfread.DBF(path, encoding=encoding if encoding != "-" else "latin1", load=True,
                       char_decode_errors="replace", ignore_missing_memofile=True)
    fields = raw.fields
    flags = [data[32 + 32 * k + 18] for k in range(len(fields))]
    null_bits = {}
    for k, field in enumerate(fields):
        if flags[k] & 2 and field.type != "0":
            null_bits[field.name] = len(null_bits)
    lines = []
    for raw_record, record in zip(raw.records, text.records):
        values = []
        null_flags = int.from_bytes(raw_record.get("_NULLFLAGS", b""), "little")
        for field in fields:
            stored = raw_record[field.name]
            value = record[field.name]
            kind = field.type
            if binary and field.name in null_bits and null_flags >> null_bits[field.name] & 1:
                shown = ""
            elif binary and kind == "I":
                shown = str(value)
            elif binary and kind == "Y":
                shown = f"{value:.4f}"
            elif binary and kind == "B":
                shown = to_chars(value)
            elif binary and kind == "T":
                shown = value.strftime("%Y-%m-%d %H:%M:%S") if value else ""
                if value and value.year < 1000:
                    shown = f"{value.year:04d}" + shown[len(str(value.year)):]
            elif binary and kind in "MGWQ" and field.length == 4:
                block = int.from_bytes(stored, "little")
                shown = str(block) if block else ""
            elif binary and kind == "0":
                shown = stored.hex().upper()
            elif kind == "C":
                shown = (value if encoding != "-" else stored.decode("latin1")).rstrip(" ")
            else:
                shown = stored.rstrip(b" ").decode("latin1" if encoding == "-" else encoding,
                                                   errors="replace")
            if binary:
                shown = escaped(shown)
            if encoding == "-":
                values.append(hexed(shown.encode("latin1")))
            else:
                values.append(hexed(shown.encode("utf-8")))
        lines.append(values)
    return lines


def decode(path, readings):
    """Writes TABLE.decoded: one "field NAME" line a field (hex, as dbfread reads it), then
    for each reading a line "reading OPTIONS" and its "live NUMBER VALUE..." lines (each
    value the UTF-8 text hex-encoded, "-" for an empty one)."""
    table = dbfread.DBF(path, raw=True, encoding="latin1", load=True,
                        ignore_missing_memofile=True)
    with open(path, "rb") as stream:
        data = stream.read()
    header = table.header
    numbers = [i + 1 for i in range(header.numrecords)
               if data[header.headerlen + i * header.recordlen] != 0x2A]
    lines = [f"field {hexed(field.name.encode('latin1'))}" for field in table.fields]
    for options, encoding in readings:
        lines.append(f"reading {options}")
        for number, values in zip(numbers, decoded_reading(path, options, encoding)):
            lines.append(" ".join([f"live {number}"] + values))
    with open(os.path.splitext(path)[0] + ".decoded", "w", encoding="ascii") as stream:
        stream.write("\n".join(lines) + "\n")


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
    elif len(sys.argv) == 3 and sys.argv[1] == "write-coded":
        write_coded(sys.argv[2])
    elif len(sys.argv) >= 5 and sys.argv[1] == "decode" and len(sys.argv) % 2 == 1:
        decode(sys.argv[2], list(zip(sys.argv[3::2], sys.argv[4::2])))
    else:
        sys.exit("usage: foreign_tables.py write DIR | expect TABLE... | expect-into DIR "
                 "TABLE... | write-coded DIR | decode TABLE OPTIONS ENCODING...")


if __name__ == "__main__":
    main()
