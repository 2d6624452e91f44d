#!/usr/bin/env python3
"""Writes tests/data/pages/: one table per code page, written by GDAL's ogr2ogr from the
place names of tests/e2e/page_tables.py (ogr2ogr -f "ESRI Shapefile" -lco ENCODING=<page>),
with the .CPG that ogr2ogr writes beside it removed, so that nothing states the page
(ogr2ogr puts 0 in byte 29 for these pages). Only the .dbf is kept.

Usage: tools/make_page_tables.py   (needs gdal-bin; run from anywhere)
"""
import json
import pathlib
import subprocess
import tempfile

Root = pathlib.Path(__file__).resolve().parent.parent
Out = Root / "tests/data/pages"
# Python's codec name (as tests/e2e/page_tables.py keys its words) and GDAL's.
Pages = {
    "cp1252": "CP1252", "cp1250": "CP1250", "cp1251": "CP1251", "cp1253": "CP1253",
    "cp1254": "CP1254", "cp1255": "CP1255", "cp1256": "CP1256", "cp874": "CP874",
    "cp437": "CP437", "cp850": "CP850", "cp852": "CP852", "cp866": "CP866",
    "koi8_r": "KOI8-R", "gbk": "CP936", "big5": "CP950", "cp932": "CP932",
    "cp949": "CP949", "euc_jp": "EUC-JP", "utf_8": "UTF-8",
}


def words():
    source = (Root / "tests/e2e/page_tables.py").read_text(encoding="utf-8")
    start = source.index("WORDS = {")
    end = source.index("\n}\n", start) + 2
    scope = {}
    exec(source[start:end], scope)
    return scope["WORDS"]


def main():
    names = words()
    Out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for page, gdal in Pages.items():
            source = pathlib.Path(work) / (page + ".geojson")
            features = [{"type": "Feature", "properties": {"name": name}, "geometry": None}
                        for name in names[page]]
            source.write_text(json.dumps({"type": "FeatureCollection", "features": features},
                                         ensure_ascii=False), encoding="utf-8")
            target = pathlib.Path(work) / (page + ".dbf")
            subprocess.run(["ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=" + gdal,
                            str(target), str(source)], check=True)
            (Out / (page + ".dbf")).write_bytes(target.read_bytes())


if __name__ == "__main__":
    main()
