#!/usr/bin/python3
"""Writes the seed corpus of the dBase reader fuzzer: small sound tables of
every field type and code page KYO reads, and tables damaged the ways files
from crashed or foreign programs are (short, cut, miscounted, bad headers).

    /usr/bin/python3 fuzz/make_dbf_corpus.py [OUTPUT_FOLDER]

The output replaces the files of the same names; inputs the fuzzer found are
kept beside them under names that begin with "found-".
"""

import os
import struct
import sys

EOF = b"\x1a"


def field(name, ftype, length, decimals=0):
    raw = name.encode("latin-1")[:11].ljust(11, b"\0")
    return raw + ftype.encode("latin-1") + b"\0" * 4 + bytes([length & 0xFF, decimals & 0xFF]) + b"\0" * 14


def header(fields, count, version=0x03, driver=0x03, record_length=None, header_length=None,
           terminator=b"\x0d"):
    descriptors = b"".join(fields)
    if record_length is None:
        record_length = 1 + sum(f[16] + (f[17] * 256 if f[11:12] == b"C" else 0) for f in fields)
    if header_length is None:
        header_length = 32 + len(descriptors) + len(terminator)
    head = struct.pack("<BBBBIHH", version, 124, 12, 31, count, header_length, record_length)
    head += b"\0" * 17 + bytes([driver]) + b"\0\0"
    return head + descriptors + terminator


def table(fields, records, **options):
    eof = options.pop("eof", EOF)
    count = options.pop("count", len(records))
    return header(fields, count, **options) + b"".join(records) + eof


def rec(*parts, deleted=False):
    return (b"*" if deleted else b" ") + b"".join(p if isinstance(p, bytes) else p.encode("cp1252") for p in parts)


VOUCHER = [
    field("VOUNUM", "C", 5), field("VOUDAT", "D", 8), field("VOUCUR", "C", 3), field("VOUAMT", "N", 18, 4),
    field("VOUWHO", "C", 20), field("VOUDES", "C", 25), field("VOUA0D", "C", 6), field("VOUA0C", "C", 6),
    field("VOUVAL", "D", 8), field("VOUUSR", "N", 6, 0),
]


def voucher(num, date, cur, amount, who, des, debit, credit, value, user, deleted=False):
    return rec(num, date, cur, f"{amount:18.4f}", who.ljust(20), des.ljust(25), debit, credit, value,
               f"{user:6d}", deleted=deleted)


VOUCHERS = [
    voucher("00001", "20050102", "EUR", 1250.5, "Müller GmbH", "Rent January", "400100", "100200", "20050102", 1),
    voucher("00002", "20050115", "USD", -75.25, "Café Olé", "Refund ^", "100200", "300100", "20050120", 2,
            deleted=True),
    voucher("00003", "20051231", "CHF", 0.0, "", "Year end (", "000000", "000000", "        ", 3),
]

ALL_TYPES = [field("NAME", "C", 10), field("AMOUNT", "N", 12, 2), field("RATE", "F", 20, 10),
             field("COUNT", "N", 4, 0), field("DAY", "D", 8), field("FLAG", "L", 1)]


def all_types(name, amount, rate, count, day, flag, deleted=False):
    return rec(name.ljust(10)[:10], amount.rjust(12)[:12], rate.rjust(20)[:20], count.rjust(4)[:4], day, flag,
               deleted=deleted)


ODD_VALUES = [
    all_types("plain", "12.50", "1.2345678901", "7", "20240229", "T"),
    all_types("blanks", "", "", "", "        ", " "),
    all_types("nul\0\0", "-0.00", "-1e-5", "-0", "00000000", "?"),
    all_types("garbage", "1.2.3", "1e308", "--5", "2023023x", "x"),
    all_types("huge", "999999999.99", "99999999999999999999", "9999", "99991231", "y"),
    all_types("invalid", "+3", "  4.5  ", "1 2", "20231301", "N"),
    all_types("deleted", "1", "2", "3", "20000101", "f", deleted=True),
    all_types("\xe4\xf6\xfc\xdf", "0.005", "0.1", "12", "19000101", "t"),
]


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    seeds = {}
    seeds["vouchers.dbf"] = table(VOUCHER, VOUCHERS)
    seeds["vouchers-empty.dbf"] = table(VOUCHER, [])
    seeds["vouchers-no-eof.dbf"] = table(VOUCHER, VOUCHERS, eof=b"")
    seeds["vouchers-count-high.dbf"] = table(VOUCHER, VOUCHERS, count=9)
    seeds["vouchers-count-low.dbf"] = table(VOUCHER, VOUCHERS, count=1)
    seeds["vouchers-count-low-garbage.dbf"] = table(VOUCHER, VOUCHERS[:2] + [b"#" + VOUCHERS[2][1:]], count=1)
    seeds["vouchers-cut-record.dbf"] = table(VOUCHER, VOUCHERS)[:-40]
    seeds["vouchers-cut-header.dbf"] = table(VOUCHER, VOUCHERS)[:100]
    seeds["vouchers-header-length-short.dbf"] = table(VOUCHER, VOUCHERS, header_length=32)
    seeds["vouchers-header-length-long.dbf"] = table(VOUCHER, VOUCHERS, header_length=4000)
    seeds["vouchers-header-length-odd.dbf"] = table(VOUCHER, VOUCHERS, header_length=32 + 32 * 10 + 2)
    seeds["vouchers-record-length-wrong.dbf"] = table(VOUCHER, VOUCHERS, record_length=100)
    seeds["vouchers-record-length-zero.dbf"] = table(VOUCHER, VOUCHERS, record_length=0)
    seeds["vouchers-no-terminator.dbf"] = table(VOUCHER, VOUCHERS, terminator=b"")
    seeds["vouchers-lf-terminator.dbf"] = table(VOUCHER, VOUCHERS, terminator=b"\x0a")
    seeds["vouchers-no-driver.dbf"] = table(VOUCHER, VOUCHERS, driver=0x00)
    seeds["vouchers-driver-1251.dbf"] = table(VOUCHER[:3], [rec("00001", "20050102", b"\xc4\xd0\xd3")], driver=0xC9)
    seeds["vouchers-driver-866.dbf"] = table(VOUCHER[:3], [rec("00001", "20050102", b"\x80\x81\xff")], driver=0x26)
    seeds["vouchers-driver-932.dbf"] = table(VOUCHER, VOUCHERS, driver=0x13)
    seeds["vouchers-driver-unknown.dbf"] = table(VOUCHER, VOUCHERS, driver=0xEE)
    seeds["types.dbf"] = table(ALL_TYPES, ODD_VALUES)
    seeds["types-dbase4-memo.dbf"] = table(ALL_TYPES + [field("NOTE", "M", 10)],
                                          [r + b"         1" for r in ODD_VALUES[:3]], version=0x83)
    seeds["memo-in-dbase3.dbf"] = table([field("NOTE", "M", 10)], [rec("         1")])
    seeds["version-foxpro.dbf"] = table(VOUCHER, VOUCHERS, version=0x30)
    seeds["version-dbase2.dbf"] = table(VOUCHER, VOUCHERS, version=0x02)
    seeds["no-fields.dbf"] = table([], [b" ", b"*", b" "])
    seeds["long-character.dbf"] = table([field("TEXT", "C", 300 & 0xFF, 300 >> 8)], [rec("long text".ljust(300))])
    seeds["duplicate-names.dbf"] = table([field("A", "C", 2), field("a", "N", 3), field("A", "D", 8)],
                                        [rec("xy", "  1", "20200101")])
    seeds["name-eleven-chars.dbf"] = table([field("ABCDEFGHIJK", "C", 3), field(" ", "C", 1)], [rec("abc", "d")])
    seeds["name-empty.dbf"] = table([field("", "C", 3)], [rec("abc")])
    seeds["type-unknown.dbf"] = table([field("PIC", "B", 8)], [rec("12345678")])
    seeds["type-numeric-decimals.dbf"] = table([field("N", "N", 3, 3)], [rec("1.5")])
    seeds["type-date-short.dbf"] = table([field("D", "D", 7)], [rec("2005123")])
    seeds["type-logical-wide.dbf"] = table([field("L", "L", 2)], [rec("TF")])
    seeds["type-zero-length.dbf"] = table([field("Z", "C", 0), field("N", "N", 0)], [rec("")])
    seeds["short-31.dbf"] = table(VOUCHER, VOUCHERS)[:31]
    seeds["short-33.dbf"] = table(VOUCHER, VOUCHERS)[:33]
    seeds["empty.dbf"] = b""
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    return seeds


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus", "dbf_reader")
    written = write_all(target)
    print(f"{len(written)} seeds, {sum(len(d) for d in written.values())} bytes in {target}")
