#!/usr/bin/env bash
# Makes the tables of tests/e2e/foreign with writers other than this program: python3-dbf
# (dBase III with and without memo or with decimals, FoxPro, Visual FoxPro), shapelib's
# dbfcreate and dbfadd, GDAL's ogr2ogr from a CSV, and a dBase IV table with memos from the
# test builders (dbase4_table.cpp), which no writer at hand makes; then stores
# python3-dbfread's reading of each, and the header values it reads, beside it (see
# foreign_tables.py), and its reading of the sample tables of examples/ in
# tests/e2e/examples. Then makes the tables of tests/e2e/coded, text in code pages and
# Visual FoxPro binary fields, with python3-dbf and ogr2ogr, and stores beside each its
# decoded reading by python3-dbfread for the options that decode it. Run once by hand; the
# tests use the committed files and need none of these tools. Needs the Debian packages
# python3-dbf, python3-dbfread, shapelib, gdal-bin and g++.
set -euo pipefail

tools=$(cd "$(dirname "$0")" && pwd)
target="$tools/../tests/e2e/foreign"
python=/usr/bin/python3  # Debian's, where python3-dbf and python3-dbfread live
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" -W ignore "$tools/foreign_tables.py" write "$work"

g++ -std=c++20 -I "$tools/../tests/unit" -o "$work/dbase4_table" "$tools/dbase4_table.cpp"
"$work/dbase4_table" "$work"

# shapelib: more than 128 fields, mixed-case names, and a table without records.
fields=()
for i in $(seq 1 150); do
  if ((i % 2)); then fields+=(-s "Col$i" 3); else fields+=(-n "num_$i" 4 0); fi
done
dbfcreate "$work/WIDE.DBF" "${fields[@]}"
for row in 1 2 3; do
  values=()
  for i in $(seq 1 150); do
    if ((i % 2)); then values+=("r$row"); else values+=($((row * i))); fi
  done
  dbfadd "$work/WIDE.DBF" "${values[@]}"
done
dbfcreate "$work/SHAPEEMP.DBF" -s Name 10 -n Count 6 0
# dbfcreate puts its own lower-case extension on the names.
mv "$work/WIDE.dbf" "$work/WIDE.DBF"
mv "$work/SHAPEEMP.dbf" "$work/SHAPEEMP.DBF"

# ogr2ogr from a CSV in UTF-8: lower-case and laundered names, a name with bytes above 127
# (stored in Latin-1: "Gr\xf6\xdfe"), and 300 columns whose widths come from the .csvt beside
# the CSV.
{
  printf 'Name,qty,Gr\xc3\xb6\xc3\x9fe,very_long_column_name'
  for i in $(seq 5 300); do printf ',c%d' "$i"; done
  printf '\n'
  for row in 1 2 3 4; do
    printf 'Row %d,%d,\xc3\xa4%d,' "$row" "$((row * 11))" "$row"
    for i in $(seq 5 300); do printf ',%d' "$((row + i))"; done
    printf '\n'
  done
} > "$work/ogr.csv"
{
  printf 'String(12),Integer(5),String(4),String(20)'
  for i in $(seq 5 300); do printf ',Integer(3)'; done
  printf '\n'
} > "$work/ogr.csvt"
ogr2ogr -q -f "ESRI Shapefile" -lco ENCODING=LATIN1 "$work/ogr.dbf" "$work/ogr.csv" 2> /dev/null
mv "$work/ogr.dbf" "$work/OGR.DBF"

rm -f "$target"/*.DBF "$target"/*.DBT "$target"/*.FPT "$target"/*.expected "$target"/*.facts
mkdir -p "$target"
for table in "$work"/*.DBF; do
  base=${table%.DBF}
  cp "$table" "$target/"
  for memo in "$base.DBT" "$base.dbt" "$base.FPT" "$base.fpt"; do
    if [[ -f $memo ]]; then
      extension=${memo##*.}
      cp "$memo" "$target/$(basename "$base").${extension^^}"
    fi
  done
done
"$python" -W ignore "$tools/foreign_tables.py" expect "$target"/*.DBF
# The sample tables are made by tools/make_examples.py; their readings live with the tests.
"$python" -W ignore "$tools/foreign_tables.py" expect-into "$tools/../tests/e2e/examples" \
  "$tools/../examples"/*.DBF
ls -l "$target"

coded="$tools/../tests/e2e/coded"
rm -rf "$coded"
mkdir -p "$coded"
"$python" -W ignore "$tools/foreign_tables.py" write-coded "$coded"
decode() {
  "$python" -W ignore "$tools/foreign_tables.py" decode "$coded/$1" "${@:2}"
}
# Each table with the options whose listing must agree with the reading, and the encoding
# dbfread decodes it with ("-": the bytes as stored).
for page in 437 850 852 866 1250 1251 1252 932 936; do
  [[ $page == 850 ]] || decode "LD$page.DBF" -le "cp$page" "-le$page" "cp$page"
  decode "CPG$page.DBF" -le "cp$page" "-leCP$page" "cp$page"
done
decode LD850.DBF -le cp850 -le850 cp850 -lbe cp850 -le437 cp437
decode CPGUTF8.DBF -le utf-8 -le1252 cp1252
decode NUM1250.DBF -le cp1250
decode NUM65001.DBF -le utf-8
decode BOTH.DBF -le cp1251 -le866 cp866
decode BINARY.DBF -lb - -lbe cp1252 -lbe850 cp850
ls -l "$coded"
