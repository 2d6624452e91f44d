#!/usr/bin/python3
"""Reads `karvel -c TABLE` back with Python's csv module and compares the rows with
python3-dbfread's reading of TABLE: the header row holds the field names, and each live
record its raw values with trailing blanks removed (leading blanks too for N and F fields).

    tools/check_csv.py KARVEL TABLE...

Run by hand with Debian's python3, where python3-dbfread lives; the end-to-end tests make
the same comparison against the committed readings without it. Prints one line per table
and exits with status 1 when any differs.
"""

import csv
import io
import os
import subprocess
import sys

import dbfread


def expected_rows(path):
    # latin-1 maps every byte to one character, so values compare as the bytes they are.
    table = dbfread.DBF(path, raw=True, encoding="latin1", ignore_missing_memofile=True)
    rows = [[field.name for field in table.fields]]
    for record in table:
        row = []
        for field in table.fields:
            value = record[field.name].rstrip(b" ")
            if field.type in "NF":
                value = value.lstrip(b" ")
            row.append(value.decode("latin1"))
        rows.append(row)
    return rows


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    karvel, failed = os.path.abspath(sys.argv[1]), False
    for path in sys.argv[2:]:
        directory, name = os.path.split(os.path.abspath(path))
        run = subprocess.run([karvel, "-c", name], cwd=directory, capture_output=True, check=False)
        got = list(csv.reader(io.StringIO(run.stdout.decode("latin1"), newline="")))
        same = run.returncode == 0 and got == expected_rows(path)
        failed |= not same
        print(f"{'same' if same else 'DIFFERENT'}: {path} ({len(got) - 1} rows)")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
