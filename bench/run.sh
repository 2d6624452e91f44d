#!/usr/bin/env bash
# The listing benchmark: times `karvel -l` and `karvel -c` (CSV) against the floors (cat of
# the table, cat of its listing) and against other DBF tools from Debian (pgdbf, shapelib's
# dbfdump, GDAL's ogr2ogr), side by side in one run, on generated tables of 100,000 and
# 1,000,000 records; times `karvel -j` (JSON Lines) and `karvel -q` (SQL) on the
# 1,000,000-record table against pgdbf and `ogr2ogr -f GeoJSONSeq`, and `karvel -p` (SQL for
# PostgreSQL, COPY) against pgdbf, alone and loaded by psql into a PostgreSQL server the
# script starts in a temporary directory; measures the peak RSS
# of each command; times the table check
# `karvel -i` on the 1,000,000-record table against cat of it; times `karvel -rs` over
# 10,000 small tables against cat of the same files; times `karvel -t -oNAME.NDX` (the
# records in the order of an index on NAME, which the table maker writes) against `karvel
# -t`, `karvel -i` with that index against without, and counts the reads of a lookup with
# `-k` in the debug trace; and times `karvel -lm` on tables of
# 100,000 records with a memo of about 1 KiB each, in a .DBT and in an .FPT, against
# python3-dbfread reading the same memos and cat of both files, with the peak RSS at 10,000
# records beside it; times `karvel -l` and `-j` into a pipe beside cat of the same bytes
# through the same pipe, `-l` and `-c` on 10,000,000 values in records of 10 and of 1,000
# fields, and `-rle` and `-rlm` against `-rs` over 100,000 tables in one folder, whose side
# files are all missing; times `karvel -l`, `-c`, `-j` and `-q` on the 1,000,000-record
# table on one thread and on eight beside cat of the table and of the same output, into
# /dev/null, through a pipe and into a file. Prints one Markdown table of medians.
#
# Usage: bench/run.sh            (from anywhere; run by hand, never as a test)
# Environment:
#   RUNS=5        timed runs of each command (the median is quoted)
#   BUILD_DIR=... build into this directory instead of the default preset's build/default
#   SMALL=10000   number of small tables for the -rs case
#   MANY=100000   number of tables in the one folder of the side-file lookup case
set -euo pipefail

Root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
Runs=${RUNS:-5}
Small=${SMALL:-10000}
Many=${MANY:-100000}
Data=$Root/bench/data

# --- Tools --------------------------------------------------------------------------------
# command -> Debian package
declare -A Packages=(
  [hyperfine]=hyperfine [/usr/bin/time]=time [pgdbf]=pgdbf [dbfdump]=shapelib
  [ogr2ogr]=gdal-bin [python3]=python3 [cmake]=cmake [ninja]=ninja-build [g++]=g++
  [psql]=postgresql-client [/usr/lib/postgresql]=postgresql
)
missing=()
for tool in "${!Packages[@]}"; do
  command -v "$tool" > /dev/null 2>&1 || [[ -d $tool ]] || missing+=("${Packages[$tool]}")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  sudo=""
  ((EUID == 0)) || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" > /dev/null
fi

# --- Build --------------------------------------------------------------------------------
# Only the two programs the benchmark runs, so a test that does not build cannot stop it.
if [[ -n ${BUILD_DIR:-} ]]; then
  cmake --preset default -B "$BUILD_DIR" -S "$Root" > /dev/null
  cmake --build "$BUILD_DIR" --target karvel karvel_make_table
  Build=$BUILD_DIR
else
  (cd "$Root" && cmake --preset default > /dev/null &&
    cmake --build --preset default --target karvel karvel_make_table)
  Build=$Root/build/default
fi
Build=$(cd "$Build" && pwd)
Karvel=$Build/karvel
MakeTable=$Build/bench/karvel_make_table

# --- Tables -------------------------------------------------------------------------------
# The tables are written afresh every run: it takes a second, and a change of the generator
# can never leave a stale table behind. Names are relative to bench/data, where every
# command runs, so that each command line stays short.
mkdir -p "$Data"
cd "$Data"
"$MakeTable" -n 100000 -o T100K.DBF
"$MakeTable" -n 1000000 -x T1MNAME.NDX -o T1M.DBF
# The same records with umlauts in code page 850 (byte 29 says so), for the conversion.
"$MakeTable" -n 1000000 -t cp850 -o T1M850.DBF
# The same number of values, 10,000,000, in tables of 10 and of 1,000 fields: a record of
# the wide one (16,289 bytes) rarely lies whole in the 16 KiB read buffer.
"$MakeTable" -n 1000000 -f 10 -o W10.DBF
"$MakeTable" -n 10000 -f 1000 -o W1000.DBF
for count in 10000 100000; do
  "$MakeTable" -n $count -m dbt -o M$((count / 1000))K.DBF
  "$MakeTable" -n $count -m fpt -o F$((count / 1000))K.DBF
done

# The small tables are copies of one 20-record table; copying in one process is quick.
if [[ $(find SMALL -name '*.DBF' 2> /dev/null | wc -l) -ne $Small ]]; then
  rm -rf SMALL
  mkdir SMALL
  "$MakeTable" -n 20 -o SMALL.ONE
  python3 - "$Small" << 'EOF'
import shutil, sys
for i in range(1, int(sys.argv[1]) + 1):
    shutil.copyfile("SMALL.ONE", f"SMALL/T{i:05d}.DBF")
EOF
  rm SMALL.ONE
fi

# Many tables in one folder, each with a memo field whose memo file is missing and no .CPG
# beside it: every side file looked for is missing. 18 records keep each within 4 KiB.
if [[ $(find MANY -name '*.DBF' 2> /dev/null | wc -l) -ne $Many ]]; then
  rm -rf MANY
  mkdir MANY
  "$MakeTable" -n 18 -m dbt -o MANY.ONE
  python3 - "$Many" << 'EOF'
import shutil, sys
for i in range(1, int(sys.argv[1]) + 1):
    shutil.copyfile("MANY.ONE", f"MANY/T{i:06d}.DBF")
EOF
  rm MANY.ONE MANY.DBT
fi

# --- Runs ---------------------------------------------------------------------------------
Results=$(mktemp -d)
# A PostgreSQL server of the benchmark's own: data and Unix socket in a temporary directory,
# no TCP port, no fsync; as the user nobody under root, since initdb refuses root.
Server=$(mktemp -d)
PgBin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
AsServer=()
if ((EUID == 0)); then
  chown nobody "$Server"
  AsServer=(runuser -u nobody --)
fi
stop_server() {
  "${AsServer[@]}" "$PgBin/pg_ctl" stop -D "$Server/data" -m immediate -s > /dev/null 2>&1 || true
  rm -rf "$Server"
}
trap 'stop_server; rm -rf "$Results"' EXIT
"${AsServer[@]}" "$PgBin/initdb" -D "$Server/data" -U karvel --auth=trust -E UTF8 --locale=C \
  --no-sync > /dev/null
"${AsServer[@]}" "$PgBin/pg_ctl" start -D "$Server/data" -w -s -l "$Server/log" \
  -o "-c listen_addresses='' -c unix_socket_directories='$Server' -p 54330 -c fsync=off \
      -c full_page_writes=off -c synchronous_commit=off -c client_min_messages=warning"
Psql="psql -X -q -v ON_ERROR_STOP=1 -h $Server -p 54330 -U karvel"
for database in karvel_p pgdbf_p; do $Psql -d postgres -c "CREATE DATABASE $database"; done
status=0
for table in T100K T1M; do
  "$Karvel" -l $table.DBF > $table.LST || status=$?
done
"$Karvel" -j T1M.DBF > T1M.JSL || status=$?
"$Karvel" -c T1M.DBF > T1M.CSV || status=$?
"$Karvel" -q T1M.DBF > T1M.SQL || status=$?
if ((status != 0)); then
  echo "warning: karvel -l exited with status $status; timing it anyway" >&2
fi

# Times the commands (one per argument after the group and the hyperfine shell option) with
# hyperfine into $Results/GROUP.json and measures the peak RSS of each with GNU time into
# $Results/GROUP.rss, one line per command.
measure() {
  local group=$1 shell=$2
  shift 2
  hyperfine --style basic --ignore-failure --warmup 1 --runs "$Runs" "$shell" \
    --export-json "$Results/$group.json" "$@" >&2
  : > "$Results/$group.rss"
  local command
  for command in "$@"; do
    eval "/usr/bin/time -f %M -o '$Results/rss' $command" > /dev/null 2>&1 || true
    tail -n 1 "$Results/rss" >> "$Results/$group.rss"
  done
}

for table in T100K T1M; do
  # No shell: cat of the 100,000-record table takes a few milliseconds, too little for
  # hyperfine to subtract the shell's start-up reliably.
  measure $table --shell=none \
    "$Karvel -l $table.DBF" \
    "$Karvel -c $table.DBF" \
    "cat $table.DBF" \
    "cat $table.LST" \
    "pgdbf $table.DBF" \
    "dbfdump $table.DBF" \
    "ogr2ogr -f CSV /vsistdout/ $table.DBF"
done
# Typed data for other programs: JSON Lines and SQL of the 1,000,000-record table against
# pgdbf (SQL for PostgreSQL) and ogr2ogr writing GeoJSON sequences (JSON, one object a line);
# the same two at 100,000 records, for their peak RSS.
measure TYPED --shell=none \
  "$Karvel -j T1M.DBF" \
  "$Karvel -q T1M.DBF" \
  "pgdbf T1M.DBF" \
  "ogr2ogr -f GeoJSONSeq /vsistdout/ T1M.DBF" \
  "$Karvel -p T1M.DBF"
# Into PostgreSQL: each text loaded by psql, end to end, a database each; both replace their
# table, so every run loads the same rows afresh.
measure LOAD --shell=sh \
  "$Karvel -p T1M.DBF | $Psql -d karvel_p" \
  "pgdbf T1M.DBF | $Psql -d pgdbf_p"
measure TYPED100K --shell=none "$Karvel -j T100K.DBF" "$Karvel -q T100K.DBF"
# The table check reads the whole file for its deletion flags: cat of the file is its floor.
measure CHECK --shell=none "$Karvel -i T1M.DBF" "cat T1M.DBF"
# Values converted to UTF-8, side by side with the plain listing of the same table: by the
# code page named, by the one byte 29 states, and without a code page to convert from.
measure CODE --shell=none \
  "$Karvel -l T1M850.DBF" \
  "$Karvel -le850 T1M850.DBF" \
  "$Karvel -le T1M850.DBF" \
  "$Karvel -le T1M.DBF"
# A shell here, for the wildcard of cat; both commands take far longer than its start-up.
# Then the listing of every small table, and the same from each table's own code page: a
# .CPG looked for beside each, which none has.
measure SMALL --shell=sh "$Karvel -rs \"'SMALL/*.DBF'\"" "cat SMALL/*.DBF" \
  "$Karvel -rl \"'SMALL/*.DBF'\"" "$Karvel -rle \"'SMALL/*.DBF'\""
# Through a pipe, beside cat of the same bytes through the same pipe: the pipe's buffer is
# the limit there.
measure PIPE --shell=sh \
  "$Karvel -l T1M.DBF | cat > /dev/null" \
  "cat T1M.LST | cat > /dev/null" \
  "$Karvel -j T1M.DBF | cat > /dev/null" \
  "cat T1M.JSL | cat > /dev/null"
# Several cores against the machine's limit, which is moving the bytes: each output on one
# thread and on eight, beside cat of the table and cat of the same output, into /dev/null,
# through a pipe and into a file (in the results' directory, the page cache's write).
Out=$Results/out
threads_rows() {
  local into=$1 letter file
  for letter in l c j q; do
    case $letter in l) file=T1M.LST ;; c) file=T1M.CSV ;; j) file=T1M.JSL ;; q) file=T1M.SQL ;; esac
    echo "KARVEL_THREADS=1 $Karvel -$letter T1M.DBF $into"
    echo "KARVEL_THREADS=8 $Karvel -$letter T1M.DBF $into"
    echo "cat $file $into"
  done
  echo "cat T1M.DBF $into"
}
for into in "> /dev/null" "| cat > /dev/null" "> $Out"; do
  mapfile -t commands < <(threads_rows "$into")
  case $into in ">"*/dev/null) group=THREADS ;; "|"*) group=THREADSPIPE ;; *) group=THREADSFILE ;; esac
  measure $group --shell=sh "${commands[@]}"
done
rm -f "$Out"
# The same number of values in records of 10 fields and of 1,000.
measure WIDE --shell=none \
  "$Karvel -l W10.DBF" \
  "$Karvel -l W1000.DBF" \
  "$Karvel -c W10.DBF" \
  "$Karvel -c W1000.DBF"
# Side files looked for beside every table of one large folder, all of them missing: the
# .CPG under -e, the memo file under -m (which -m looks for only where it lists values).
measure MANY --shell=sh "$Karvel -rs \"'MANY/*.DBF'\"" "$Karvel -rle \"'MANY/*.DBF'\"" \
  "$Karvel -rlm \"'MANY/*.DBF'\""
# Memo text: Debian's python3, where python3-dbfread lives.
measure MEMO --shell=none \
  "$Karvel -lm M100K.DBF" \
  "$Karvel -lm F100K.DBF" \
  "/usr/bin/python3 $Root/bench/read_memos.py M100K.DBF" \
  "/usr/bin/python3 $Root/bench/read_memos.py F100K.DBF" \
  "cat M100K.DBF M100K.DBT" \
  "cat F100K.DBF F100K.FPT"
measure MEMO10K --shell=none "$Karvel -lm M10K.DBF" "$Karvel -lm F10K.DBF"
# One line a record beside the listing of the same table, at both sizes for the memory;
# then 1,000 records at the end of the large table and 1,000 at its start, which must cost
# the same: the records before a range are not read.
measure ROWS --shell=none \
  "$Karvel -t T1M.DBF" \
  "$Karvel -l T1M.DBF" \
  "$Karvel -t T100K.DBF" \
  "$Karvel -t -n999001- T1M.DBF" \
  "$Karvel -t -n1-1000 T1M.DBF"
# Records in the order of an index on NAME, whose order has nothing to do with the records'
# (each name is spread over the whole table), beside the same in file order; the table
# check with the index beside the one without; a lookup of one name.
Lookup="'-k\"Anna Koch\"'"
measure INDEX --shell=none \
  "$Karvel -t T1M.DBF" \
  "$Karvel -t -oT1MNAME.NDX T1M.DBF" \
  "$Karvel -i T1M.DBF" \
  "$Karvel -i -oT1MNAME.NDX T1M.DBF" \
  "$Karvel -t -oT1MNAME.NDX $Lookup T1M.DBF"
# The reads of the lookup: the fills of each file's read buffer in the debug trace, the
# records it found, and the depth of the index (the levels a walk from the root goes down).
eval "$Karvel '-*' -t -oT1MNAME.NDX $Lookup T1M.DBF" 2> "$Results/trace" > "$Results/found"
{
  grep -c 'Read buffer end (T1M.DBF)' "$Results/trace" || true
  grep -c 'Read buffer end (T1MNAME.NDX)' "$Results/trace" || true
  tail -n +4 "$Results/found" | grep -c . || true
  python3 - T1MNAME.NDX << 'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
block, depth = struct.unpack_from("<I", data, 0)[0], 1
while struct.unpack_from("<I", data, block * 512 + 4)[0] != 0:
    block, depth = struct.unpack_from("<I", data, block * 512 + 4)[0], depth + 1
print(depth)
EOF
} > "$Results/lookup"

# --- Report -------------------------------------------------------------------------------
{
  echo "Commit: $(git -C "$Root" rev-parse --short HEAD 2> /dev/null || echo unknown)," \
    "$(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')," \
    "$(nproc) CPUs, $(free -g | awk '/^Mem:/ {print $2}') GiB RAM, Linux $(uname -r)"
  echo "Peers: $(dpkg-query -W -f '${Package} ${Version}, ' pgdbf shapelib gdal-bin python3-dbfread 2> /dev/null)""hyperfine $(hyperfine --version | cut -d' ' -f2); $Runs runs each, median quoted"
  echo "Listings: $(du -b --apparent-size T100K.LST T1M.LST | awk '{printf "%s%s %.0f MB", sep, $2, $1 / 1e6; sep = ", "}')"
  echo
} > "$Results/head"

python3 - "$Results" "$Data" "$Small" "$Many" << 'EOF'
import json, os, sys

results, data, small, many = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with open(os.path.join(results, "head")) as head:
    print(head.read(), end="")

def load(group):
    with open(os.path.join(results, group + ".json")) as f:
        runs = json.load(f)["results"]
    with open(os.path.join(results, group + ".rss")) as f:
        rss = [line.strip() for line in f]
    return [(r["command"], r["median"], kb) for r, kb in zip(runs, rss)]

def label(command):
    # Show programs and scripts by their names, not by their paths, and psql without its
    # connection to the benchmark's server.
    command = command.split(" -X ")[0] if " | psql " in command else command
    return " ".join(os.path.basename(word) if word.startswith("/") and os.path.isfile(word)
                    else word for word in command.split(" "))

def cell(text):
    # A "|" inside a cell would end it.
    return text.replace("|", "\\|")

def mib(kb):
    return f"{int(kb) / 1024:.2f} MiB" if kb.isdigit() else "-"

print("| table | command | median s | MB of table/s | ratio to karvel | peak RSS |")
print("|---|---|---:|---:|---:|---:|")
sizes = {group: os.path.getsize(os.path.join(data, group + ".DBF")) for group in ("T100K", "T1M")}
sizes["SMALL"] = sum(e.stat().st_size for e in os.scandir(os.path.join(data, "SMALL")))
sizes["CHECK"] = sizes["T1M"]
sizes["TYPED"] = sizes["T1M"]
sizes["TYPED100K"] = sizes["T100K"]
sizes["LOAD"] = sizes["T1M"]
sizes["CODE"] = os.path.getsize(os.path.join(data, "T1M850.DBF"))
sizes["ROWS"] = sizes["T1M"]
sizes["INDEX"] = sizes["T1M"]
sizes["PIPE"] = sizes["T1M"]
for group in ("THREADS", "THREADSPIPE", "THREADSFILE"):
    sizes[group] = sizes["T1M"]
sizes["WIDE"] = os.path.getsize(os.path.join(data, "W10.DBF"))
sizes["MANY"] = sum(e.stat().st_size for e in os.scandir(os.path.join(data, "MANY")))
# A memo group's size: the .DBT table and its memo file (the .FPT pair is as large, near
# enough: its blocks are smaller).
for group, base in (("MEMO", "M100K"), ("MEMO10K", "M10K")):
    sizes[group] = sum(os.path.getsize(os.path.join(data, base + extension))
                       for extension in (".DBF", ".DBT"))
names = {"T100K": "100,000 records", "T1M": "1,000,000 records",
         "CHECK": "1,000,000 records", "CODE": "1,000,000 records in code page 850",
         "TYPED": "1,000,000 records, typed", "TYPED100K": "100,000 records, typed",
         "LOAD": "1,000,000 records into PostgreSQL",
         "SMALL": f"{small:,} small tables",
         "MEMO": "100,000 memos", "MEMO10K": "10,000 memos",
         "ROWS": "1,000,000 records, one line each",
         "INDEX": "1,000,000 records, index on NAME",
         "PIPE": "1,000,000 records through a pipe", "WIDE": "10,000,000 values",
         "MANY": f"{many:,} tables in one folder",
         "THREADS": "1,000,000 records, threads", "THREADSPIPE": "1,000,000 records, threads, pipe",
         "THREADSFILE": "1,000,000 records, threads, file"}
groups = {}
for group in ("T100K", "T1M", "TYPED", "TYPED100K", "LOAD", "CHECK", "CODE", "SMALL", "MEMO",
              "MEMO10K", "ROWS", "INDEX", "PIPE", "WIDE", "MANY", "THREADS", "THREADSPIPE",
              "THREADSFILE"):
    rows = groups[group] = load(group)
    base = rows[0][1]
    for command, median, kb in rows:
        rate = sizes[group] / median / 1e6 if median > 0 else float("inf")
        ratio = median / base if base > 0 else float("inf")
        print(f"| {names[group]} ({sizes[group] / 1e6:.0f} MB) | `{cell(label(command))}` "
              f"| {median:.4f} | {rate:,.0f} | {ratio:.2f} | {mib(kb)} |")
print()
print("Ratio to karvel: the command's median over that of the karvel row of its group")
print("(above 1: slower than karvel).")

# The targets, each as measured in this run.
def over(a, b):
    return a / b if b > 0 else float("inf")

def target(text, value, met):
    print(f"| {cell(text)} | {value} | {'yes' if met else 'no'} |")

big = {label(c): (m, kb) for c, m, kb in groups["T1M"]}
karvel, rss_big = big["karvel -l T1M.DBF"]
csv, csv_rss_big = big["karvel -c T1M.DBF"]
rss_small = groups["T100K"][0][2]
csv_rss_small = groups["T100K"][1][2]
rs, cat = groups["SMALL"][0][1], groups["SMALL"][1][1]
print()
print("| target | measured | met |")
print("|---|---:|---|")
pg = over(big["pgdbf T1M.DBF"][0], karvel)
target("pgdbf / karvel -l at 1,000,000 records >= 5", f"{pg:.2f}", pg >= 5)
floor = over(karvel, big["cat T1M.LST"][0])
target("karvel -l / cat of its listing <= 4", f"{floor:.2f}", floor <= 4)
# Long tables are written on up to eight threads, each with its ranges' buffers: at most
# 16 MiB. "The same" allows 2 MiB: the threads' heaps and the kernel's accounting vary that
# much from run to run, and a memory that grew with the table would differ by far more.
def flat(small, big):
    return (small.isdigit() and big.isdigit() and int(big) <= 16 * 1024
            and abs(int(big) - int(small)) <= 2 * 1024)

target("peak RSS of karvel -l <= 16 MiB, same at both sizes (100,000 / 1,000,000)",
       f"{mib(rss_small)} / {mib(rss_big)}", flat(rss_small, rss_big))
pg_csv = over(big["pgdbf T1M.DBF"][0], csv)
target("pgdbf / karvel -c at 1,000,000 records >= 5", f"{pg_csv:.2f}", pg_csv >= 5)
ogr_csv = over(big["ogr2ogr -f CSV /vsistdout/ T1M.DBF"][0], csv)
target("ogr2ogr -f CSV / karvel -c at 1,000,000 records >= 30", f"{ogr_csv:.2f}", ogr_csv >= 30)
target("peak RSS of karvel -c <= 16 MiB, same at both sizes (100,000 / 1,000,000)",
       f"{mib(csv_rss_small)} / {mib(csv_rss_big)}", flat(csv_rss_small, csv_rss_big))
typed = {label(c): (m, kb) for c, m, kb in groups["TYPED"]}
typed_small = {label(c): (m, kb) for c, m, kb in groups["TYPED100K"]}
for letter, name in (("j", "JSON Lines"), ("q", "SQL")):
    own, own_rss = typed[f"karvel -{letter} T1M.DBF"]
    pg_typed = over(typed["pgdbf T1M.DBF"][0], own)
    target(f"pgdbf / karvel -{letter} ({name}) at 1,000,000 records >= 5", f"{pg_typed:.2f}",
           pg_typed >= 5)
    ogr_typed = over(typed["ogr2ogr -f GeoJSONSeq /vsistdout/ T1M.DBF"][0], own)
    target(f"ogr2ogr -f GeoJSONSeq / karvel -{letter} at 1,000,000 records >= 30",
           f"{ogr_typed:.2f}", ogr_typed >= 30)
    small_rss = typed_small[f"karvel -{letter} T100K.DBF"][1]
    target(f"peak RSS of karvel -{letter} <= 16 MiB, same at both sizes (100,000 / 1,000,000)",
           f"{mib(small_rss)} / {mib(own_rss)}", flat(small_rss, own_rss))
copy = over(typed["pgdbf T1M.DBF"][0], typed["karvel -p T1M.DBF"][0])
target("pgdbf / karvel -p (SQL for PostgreSQL, COPY) at 1,000,000 records >= 5", f"{copy:.2f}",
       copy >= 5)
load = {label(c): m for c, m, kb in groups["LOAD"]}
ratio = over(load["karvel -p T1M.DBF | psql"], load["pgdbf T1M.DBF | psql"])
target("karvel -p \\| psql / pgdbf \\| psql at 1,000,000 records <= 1", f"{ratio:.2f}",
       ratio <= 1)
check, check_cat = groups["CHECK"][0][1], groups["CHECK"][1][1]
ratio = over(check, check_cat)
target("karvel -i / cat of the table at 1,000,000 records <= 2", f"{ratio:.2f}", ratio <= 2)
per = over(rs, cat)
target(f"karvel -rs / cat per table ({rs / small * 1e6:.1f} / {cat / small * 1e6:.1f} us) <= 2",
       f"{per:.2f}", per <= 2)
code = {label(c): m for c, m, kb in groups["CODE"]}
ratio = over(code["karvel -le850 T1M850.DBF"], code["karvel -l T1M850.DBF"])
target("karvel -le850 / karvel -l, 1,000,000 records with bytes above 127 <= 1.2",
       f"{ratio:.2f}", ratio <= 1.2)
memo = {label(c): (m, kb) for c, m, kb in groups["MEMO"]}
memo10k = {label(c): (m, kb) for c, m, kb in groups["MEMO10K"]}
for letter, extension in (("M", "DBT"), ("F", "FPT")):
    peer = over(memo[f"python3 read_memos.py {letter}100K.DBF"][0],
                memo[f"karvel -lm {letter}100K.DBF"][0])
    least = 25 if extension == "DBT" else 20
    target(f"dbfread / karvel -lm, 100,000 memos in a .{extension} >= {least}", f"{peer:.1f}",
           peer >= least)
    small_rss = memo10k[f"karvel -lm {letter}10K.DBF"][1]
    big_rss = memo[f"karvel -lm {letter}100K.DBF"][1]
    target(f"peak RSS of karvel -lm ({extension}) <= 16 MiB, the same at 100,000 memos as at "
           "10,000", f"{mib(small_rss)} / {mib(big_rss)}", flat(small_rss, big_rss))
rows = {label(c): (m, kb) for c, m, kb in groups["ROWS"]}
ratio = over(rows["karvel -t T1M.DBF"][0], rows["karvel -l T1M.DBF"][0])
target("karvel -t / karvel -l at 1,000,000 records <= 1", f"{ratio:.2f}", ratio <= 1)
rows_small, rows_big = rows["karvel -t T100K.DBF"][1], rows["karvel -t T1M.DBF"][1]
target("peak RSS of karvel -t <= 16 MiB, same at both sizes (100,000 / 1,000,000)",
       f"{mib(rows_small)} / {mib(rows_big)}", flat(rows_small, rows_big))
ratio = over(rows["karvel -t -n999001- T1M.DBF"][0], rows["karvel -t -n1-1000 T1M.DBF"][0])
target("karvel -t, 1,000 records at the end / 1,000 at the start of 1,000,000 <= 1.5",
       f"{ratio:.2f}", ratio <= 1.5)
index = {label(c): m for c, m, kb in groups["INDEX"]}
ratio = over(index["karvel -t -oT1MNAME.NDX T1M.DBF"], index["karvel -t T1M.DBF"])
target("karvel -t -oNAME / karvel -t at 1,000,000 records <= 2", f"{ratio:.2f}", ratio <= 2)
ratio = over(index["karvel -i -oT1MNAME.NDX T1M.DBF"], index["karvel -i T1M.DBF"])
target("karvel -i with the index / without <= 2", f"{ratio:.2f}", ratio <= 2)
with open(os.path.join(results, "lookup")) as f:
    table_fills, index_fills, found, depth = (int(line) for line in f)
# Each file's first fill is its open; past that, a read of the table for each record found
# at most, and of the index for each level and each leaf the keys found take.
leaves = (found + 14) // 15
target(f"karvel -k reads: table fills <= 1 + records found ({found})", f"{table_fills}",
       table_fills <= 1 + found)
target(f"karvel -k reads: index fills <= 1 + depth ({depth}) + leaves read ({leaves})",
       f"{index_fills}", index_fills <= 1 + depth + leaves)
pipe = [median for command, median, kb in groups["PIPE"]]
for letter, own, floor in (("l", pipe[0], pipe[1]), ("j", pipe[2], pipe[3])):
    ratio = over(own, floor)
    target(f"karvel -{letter} | cat / cat of its output | cat at 1,000,000 records <= 2",
           f"{ratio:.2f}", ratio <= 2)
wide = [median for command, median, kb in groups["WIDE"]]
for letter, narrow, broad in (("l", wide[0], wide[1]), ("c", wide[2], wide[3])):
    ratio = over(broad, narrow)
    target(f"karvel -{letter} per value, 1,000 fields / 10 fields <= 1.2", f"{ratio:.2f}",
           ratio <= 1.2)
side = [median for command, median, kb in groups["MANY"]]
for letter, median in (("e", side[1]), ("m", side[2])):
    ratio = over(median, side[0])
    target(f"karvel -rl{letter} / karvel -rs over {many:,} tables in one folder <= 2",
           f"{ratio:.2f}", ratio <= 2)
# Several cores: each output at eight threads within 1.5 times the slower of cat of the
# table and cat of the same output, wherever the bytes go; faster than the peers by the
# targets; peak RSS at most 16 MiB.
for group, where in (("THREADS", "into /dev/null"), ("THREADSPIPE", "through a pipe"),
                     ("THREADSFILE", "into a file")):
    rows = groups[group]
    table_floor = rows[-1][1]
    for k, letter in enumerate("lcjq"):
        one, eight, floor = rows[3 * k][1], rows[3 * k + 1][1], rows[3 * k + 2][1]
        ratio = over(eight, max(floor, table_floor))
        target(f"karvel -{letter} at 8 threads {where} / the slower cat <= 1.5 "
               f"(1 thread {one:.3f} s, 8 threads {eight:.3f} s)", f"{ratio:.2f}", ratio <= 1.5)
        if group == "THREADS":
            kb = rows[3 * k + 1][2]
            target(f"peak RSS of karvel -{letter} at 8 threads <= 16 MiB", mib(kb),
                   kb.isdigit() and int(kb) <= 16 * 1024)
eight = {letter: groups["THREADS"][3 * k + 1][1] for k, letter in enumerate("lcjq")}
for letter in "jq":
    ratio = over(typed["pgdbf T1M.DBF"][0], eight[letter])
    target(f"pgdbf / karvel -{letter} at 8 threads >= 15", f"{ratio:.2f}", ratio >= 15)
ratio = over(big["ogr2ogr -f CSV /vsistdout/ T1M.DBF"][0], eight["c"])
target("ogr2ogr -f CSV / karvel -c at 8 threads >= 100", f"{ratio:.2f}", ratio >= 100)
EOF
