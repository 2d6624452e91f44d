#!/usr/bin/python3
"""Reads every record of a table with python3-dbfread, memo text included, for the memo
benchmark of run.sh: the peer that karvel -lm is timed against. Prints the number of memo
bytes read, so that nothing can be skipped."""

import sys

import dbfread

total = 0
for record in dbfread.DBF(sys.argv[1], encoding="latin1"):
    total += len(record["NOTES"])
print(total)
