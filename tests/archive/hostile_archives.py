#!/usr/bin/python3
"""Writes one small hostile ZIP archive per case into the folder given.

Usage: hostile_archives.py FOLDER OUTSIDE
OUTSIDE is an absolute folder the "absolute" case aims at.
"""
import struct
import sys
import zipfile
import zlib

folder, outside = sys.argv[1], sys.argv[2]
DATA = b"KYO table bytes\r\n" * 64


def write(case, entries, comment=b"KYO 3.0 2026-01-01 10:00\r\n=Evil\r\n#/tmp/"):
    path = f"{folder}/{case}.zip"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.comment = comment
        for entry in entries:
            if isinstance(entry, zipfile.ZipInfo):
                z.writestr(entry, DATA if not entry.filename.endswith("/") else b"")
            else:
                z.writestr(entry, DATA)
    return path


def patch(path, old, new):
    """Replaces old by new everywhere in the file (local and central headers)."""
    with open(path, "rb") as f:
        raw = f.read()
    assert old in raw, (path, old)
    with open(path, "wb") as f:
        f.write(raw.replace(old, new))


def info(name, mode=None):
    zi = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 10, 0, 0))
    zi.compress_type = zipfile.ZIP_DEFLATED
    if mode is not None:
        zi.create_system = 3
        zi.external_attr = mode << 16
    return zi


write("parent", ["../KyoVou.dbf"])
write("parent-inside", ["sub/../../KyoVou.dbf"])
write("absolute", [outside.rstrip("/") + "/KyoVou.dbf"])
write("backslash", ["..\\KyoVou.dbf"])
write("folder", [info("KyoDir/", 0o040755)])
write("symlink", [info("KyoVou.dbf", 0o120777)])
write("fifo", [info("KyoVou.dbf", 0o010644)])
write("case-twice", ["KyoVou.dbf", "KYOVOU.DBF"])
write("folders-twice", ["a/KyoVou.dbf", "b/KyoVou.dbf"])

# the traditional encryption flag, set in both headers after writing (zipfile
# resets it): the data cannot be read without a password
p = write("encrypted", [info("KyoVou.dbf", 0o100644)])
with open(p, "rb") as f:
    raw = bytearray(f.read())
for signature, offset in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
    at = raw.find(signature)
    raw[at + offset] |= 0x01
with open(p, "wb") as f:
    f.write(raw)

# a name with a NUL: written with a placeholder, then patched in both headers
p = write("nul-name", ["KyoVou.dbfX../../x"])
patch(p, b"KyoVou.dbfX../../x", b"KyoVou.dbf\x00../../x")

# control bytes in names of no declared encoding (read as code page 437,
# where they are symbols)
write("cp437-control", ["Kyo\x01Vou.dbf", "Kyo\x1b[2JAcc.dbf"])

# more entries than any project holds
write("many-entries", [f"Kyo{n:04d}.txt" for n in range(1001)])

# a ZIP bomb: 40 MiB of zeros deflate to about 40 KiB
with zipfile.ZipFile(f"{folder}/bomb.zip", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.comment = b"KYO 3.0 2026-01-01 10:00\r\n=Evil\r\n#/tmp/"
    z.writestr("KyoVob.dbf", bytes(40 << 20))

# a declared size far beyond the data, in both headers
p = write("huge-size", [info("KyoVou.dbf", 0o100644)])
with open(p, "rb") as f:
    raw = bytearray(f.read())
size = struct.pack("<I", len(DATA))
for signature, offset in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
    at = raw.find(signature)
    assert raw[at + offset:at + offset + 4] == size
    raw[at + offset:at + offset + 4] = struct.pack("<I", 0xFFFFFFF0)
with open(p, "wb") as f:
    f.write(raw)

# a wrong CRC in both headers: the data reads, the check fails
p = write("bad-crc", [info("KyoVou.dbf", 0o100644)])
crc = struct.pack("<I", zlib.crc32(DATA))
patch(p, crc, struct.pack("<I", zlib.crc32(DATA) ^ 0xFFFF))

# the deflated data itself broken, the headers intact
p = write("bad-data", [info("KyoVou.dbf", 0o100644)])
with open(p, "rb") as f:
    raw = bytearray(f.read())
start = 30 + len("KyoVou.dbf")
for i in range(start + 2, start + 12):
    raw[i] ^= 0x5A
with open(p, "wb") as f:
    f.write(raw)

# cut off inside the central directory
p = write("truncated", ["KyoVou.dbf", "KyoAcc.dbf"])
with open(p, "rb") as f:
    raw = f.read()
with open(p, "wb") as f:
    f.write(raw[: len(raw) - 30])

with open(f"{folder}/not-a-zip.zip", "wb") as f:
    f.write(b"This is no archive at all.\n" * 20)
