#!/usr/bin/env python3
"""Writes the seeds of the report fuzz targets (json, sql, rows) to fuzz/corpus/report from
the real tables in tests/data/tables: for each table and its memo file, three inputs in the
targets' layout (fuzz_support.h), each with the table cut to its first records and the memo
file to its first blocks: no options; -d, -m, -e 1252 to a terminal, two of its fields by
name and records 2 to 5; -m, -b, -e UTF-8, -u, its third field and records 3 on.
    fuzz/report_seeds.py        run from the checkout's top directory
"""
import os
import struct

TABLES = 'tests/data/tables'
SEEDS = 'fuzz/corpus/report'
RECORDS = 20       # records kept of each table
MEMO_BYTES = 16384  # bytes kept of each memo file


def field_names(table):
    """The field names of a table of the common layout (dBase III to Visual FoxPro)."""
    names = []
    for at in range(32, min(len(table), struct.unpack_from('<H', table, 8)[0]), 32):
        if table[at] == 0x0D or at + 32 > len(table):
            break
        names.append(table[at:at + 11].split(b'\0')[0])
    return names


def cut(table):
    """The table cut to its first records, its record count made to say so."""
    if len(table) < 32 or table[0] in (0x02, 0x04, 0x8C):  # dBase II and 7 are kept whole
        return table, []
    header, length = struct.unpack_from('<HH', table, 8)
    count = struct.unpack_from('<I', table, 4)[0]
    kept = min(count, RECORDS)
    table = bytearray(table[:header + kept * length])
    struct.pack_into('<I', table, 4, kept)
    return bytes(table), field_names(table)


def memo_of(path):
    stem, _ = os.path.splitext(path)
    for name in os.listdir(os.path.dirname(path)):
        full = os.path.join(os.path.dirname(path), name)
        base, ext = os.path.splitext(full)
        if base == stem and ext.lower() in ('.dbt', '.fpt'):
            with open(full, 'rb') as memo:
                return memo.read(MEMO_BYTES)
    return b''


def seed(switches, fields, records, table, memo):
    table = table[:0xFFFF]
    return (bytes([switches]) + fields + b'\0' + records + b'\0' +
            struct.pack('<H', len(table)) + table + memo)


def main():
    os.makedirs(SEEDS, exist_ok=True)
    for root, _, files in sorted(os.walk(TABLES)):
        for name in sorted(files):
            if not name.lower().endswith('.dbf'):
                continue
            path = os.path.join(root, name)
            with open(path, 'rb') as file:
                table, names = cut(file.read())
            memo = memo_of(path)
            two = b','.join([names[0]] + [n.lower() for n in names[1:2]]) if names else b''
            third = names[2] if len(names) > 2 else b''
            stem = os.path.relpath(path, TABLES).replace('/', '-')[:-4]
            for suffix, data in (('plain', seed(0x00, b'', b'', table, memo)),
                                 ('picked', seed(0x5B, two, b'2-5', table, memo)),
                                 ('decoded', seed(0xAE, third, b'3-', table, memo))):
                with open(os.path.join(SEEDS, stem + '-' + suffix), 'wb') as out:
                    out.write(data)


main()
