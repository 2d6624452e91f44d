"""Finds the code page of tables that state none, on real words of each script.

Usage: page_tables.py KARVEL DIR [WRITTEN]

Builds in DIR one dBase III table per code page holding a handful of place names in that
page's script (their bytes from Python's codecs, byte 29 zero, no .CPG), and one table per
single name. karvel -i says which page it found; karvel -j's values are compared with
python3-dbfread's reading of the table in the page the table was written in. A table read
in a page that gives other text than that is a wrong answer; no page is no answer. Every
table of a handful of names must be read right, no table may be read wrong; the share of
single names read right is printed. WRITTEN is a folder of tables that another writer
made, one per page, named by the page (tests/data/pages, written by GDAL): each must be
read right too.
"""
import json
import pathlib
import struct
import subprocess
import sys

from dbfread import DBF

WORDS = {
 'cp1252': ["Québec", "Montréal", "Müller", "Straße", "Köln", "España", "Señor", "Málaga", "Trois-Rivières", "Château"],
 'cp850': ["Müller", "Straße", "Köln", "Düsseldorf", "Größe", "Québec", "Montréal", "España", "Señor", "Bäcker"],
 'cp437': ["Müller", "Köln", "Düsseldorf", "Bäcker", "Übersee", "Frühstück", "Schön", "Québec", "Señor", "Straße"],
 'cp1250': ["Łódź", "Kraków", "Gdańsk", "Wrocław", "Poznań", "Plzeň", "České Budějovice", "Hradec Králové", "Székesfehérvár", "Győr"],
 'cp852': ["Łódź", "Kraków", "Gdańsk", "Wrocław", "Poznań", "Plzeň", "České Budějovice", "Hradec Králové", "Częstochowa", "Białystok"],
 'cp1251': ["Москва", "Санкт-Петербург", "Новосибирск", "Екатеринбург", "Казань", "Нижний Новгород", "Самара", "Омск"],
 'cp866': ["Москва", "Санкт-Петербург", "Новосибирск", "Екатеринбург", "Казань", "Нижний Новгород", "Самара", "Омск"],
 'koi8_r': ["Москва", "Санкт-Петербург", "Новосибирск", "Екатеринбург", "Казань", "Нижний Новгород", "Самара", "Омск"],
 'cp1253': ["Αθήνα", "Θεσσαλονίκη", "Πάτρα", "Ηράκλειο", "Λάρισα", "Βόλος", "Ιωάννινα", "Χανιά"],
 'cp1254': ["İstanbul", "Şanlıurfa", "Eskişehir", "Muğla", "Diyarbakır", "Çanakkale", "Kırıkkale", "Gümüşhane"],
 'cp1255': ["ירושלים", "תל אביב", "חיפה", "באר שבע", "נתניה", "אשדוד", "ראשון לציון", "פתח תקווה"],
 'cp1256': ["القاهرة", "الإسكندرية", "دمشق", "بيروت", "بغداد", "الرياض", "عمان", "تونس"],
 'cp874': ["กรุงเทพมหานคร", "เชียงใหม่", "ภูเก็ต", "ขอนแก่น", "นครราชสีมา", "อุดรธานี", "สงขลา", "พิษณุโลก"],
 'gbk': ["北京市", "上海市", "广州市", "深圳市", "天津市", "重庆市", "成都市", "设计编号", "武汉市", "南京市"],
 'big5': ["臺北市", "新北市", "桃園市", "臺中市", "臺南市", "高雄市", "基隆市", "新竹市", "嘉義市", "宜蘭縣"],
 'cp932': ["東京都", "大阪府", "京都府", "北海道", "神奈川県", "さいたま市", "横浜市", "名古屋市", "札幌市", "福岡市"],
 'euc_jp': ["東京都", "大阪府", "京都府", "北海道", "神奈川県", "さいたま市", "横浜市", "名古屋市", "札幌市", "福岡市"],
 'cp949': ["서울특별시", "부산광역시", "대구광역시", "인천광역시", "광주광역시", "대전광역시", "울산광역시", "세종특별자치시"],
 'utf_8': ["Québec", "Москва", "北京市", "東京都", "서울특별시", "Αθήνα", "Łódź", "💩"],
}


def table(values, width=30):
    """A dBase III table of one C field NAME, byte 29 zero, holding values (bytes)."""
    header = struct.pack("<BBBBIHH20x", 3, 126, 1, 4, len(values), 32 + 32 + 1, 1 + width)
    field = struct.pack("<11sc4xBB14x", b"NAME", b"C", width, 0)
    records = b"".join(b" " + value.ljust(width, b" ") for value in values)
    return header + field + b"\r" + records + b"\x1a"


def judge(karvel, path, page, field="NAME"):
    """'right', 'none' or 'wrong' for karvel's reading of the table at path."""
    info = subprocess.run([karvel, "-i", str(path)], capture_output=True, timeout=60).stdout
    line = next(l for l in info.decode("latin-1").splitlines() if l.startswith("Code page:"))
    if "; " not in line:
        return "none", line
    rows = subprocess.run([karvel, "-j", str(path)], capture_output=True, timeout=60).stdout
    got = [json.loads(row)[field] for row in rows.decode("utf-8").splitlines()]
    expected = [record[field] for record in DBF(str(path), encoding=page)]
    return ("right" if got == expected else "wrong"), line


def main():
    karvel, out = sys.argv[1], pathlib.Path(sys.argv[2])
    faults = []
    single = {"right": 0, "none": 0, "wrong": 0}
    for page, words in WORDS.items():
        path = out / ("T" + page.upper() + ".DBF")
        path.write_bytes(table([word.encode(page) for word in words]))
        verdict, line = judge(karvel, path, page)
        if verdict != "right":
            faults.append(f"{page}: {verdict}: {line}")
        for word in words:
            path = out / "WORD.DBF"
            path.write_bytes(table([word.encode(page)]))
            verdict, line = judge(karvel, path, page)
            single[verdict] += 1
            if verdict == "wrong":
                faults.append(f"{page} {word}: {line}")
    written = sorted(pathlib.Path(sys.argv[3]).glob("*.dbf")) if len(sys.argv) > 3 else []
    for path in written:
        verdict, line = judge(karvel, path, path.stem, "name")
        if verdict != "right":
            faults.append(f"{path.name}: {verdict}: {line}")
    print(f"{len(WORDS)} tables of a handful of names, {len(written)} written by another "
          f"writer; single names: {single}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
