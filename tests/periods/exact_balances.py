#!/usr/bin/python3
"""Checks balance figures against an exact sum made here with decimal numbers.

exact_balances.py FOLDER FROM UNTIL MODE CURRENCY DATES [CSV]

Reads the project's tables with dbfread (numbers as their stored digits), sums
for every account (credits - debits) of the vouchers dated (DATES 'voucher')
or valued ('value') from FROM to UNTIL (YYYY-MM-DD), each converted from the
voucher's currency into the account's (MODE 'A') or into CURRENCY (MODE 'C')
at the rates of the value date, and compares with the period amounts: those
of CSV (kyo --balance output) or, without one, ACCPER of KyoAcc.dbf. Exit 0
when every account is within 0.0001 of the exact sum."""
import csv
import datetime
import sys
from decimal import Decimal, getcontext

from dbfread import DBF

getcontext().prec = 60


def table(folder, name):
    for candidate in (name, name.upper(), name.lower()):
        try:
            return DBF(folder + "/" + candidate, raw=True, encoding="cp1252")
        except Exception:
            continue
    raise SystemExit("cannot read " + name)


def text(v):
    return v.decode("cp1252").rstrip(" \x00")


def number(v):
    s = text(v).strip()
    return Decimal(s) if s else Decimal(0)


def day(v):
    s = text(v).strip()
    return datetime.date(int(s[:4]), int(s[4:6]), int(s[6:8])) if s else None


def main():
    folder, start, end, mode, target, dates = sys.argv[1:7]
    start = datetime.date.fromisoformat(start)
    end = datetime.date.fromisoformat(end)
    rates = {}
    first = None
    for r in table(folder, "KyoCur.dbf"):
        d = day(r["CURDAT"])
        if first is None:
            first = d
        rates.setdefault(text(r["CURNAM"]), []).append((d, number(r["CURRAT"])))

    def rate(code, d):
        if first is not None and (d is None or d < first):
            d = first
        found = Decimal(1)
        for row_day, value in rates.get(code, []):
            if row_day is not None and row_day <= d:
                found = value
        return found

    accounts = []
    index = {}
    per_series = {}
    for r in table(folder, "KyoAcc.dbf"):
        series, code = text(r["ACCSER"]), text(r["ACCCOD"])
        currency = target if mode == "C" else text(r["ACCCUR"])
        accounts.append((series, code, currency, number(r["ACCPER"])))
        index.setdefault((series, code), len(accounts) - 1)
        per_series[series] = per_series.get(series, 0) + 1
    sums = [Decimal(0)] * len(accounts)
    for name in ("KyoVob.dbf", "KyoVou.dbf"):
        for v in table(folder, name):
            when = day(v["VOUVAL"] if dates == "value" else v["VOUDAT"])
            if when is None or when < start or when > end:
                continue
            currency, amount, value = text(v["VOUCUR"]), number(v["VOUAMT"]), day(v["VOUVAL"])
            for s in range(5):
                if per_series.get(str(s), 0) == 1:
                    continue
                for field, sign in (("VOUA%dD" % s, -1), ("VOUA%dC" % s, 1)):
                    a = index.get((str(s), text(v[field])))
                    if a is None or not text(v[field]):
                        continue
                    account_currency = accounts[a][2]
                    factor = Decimal(1) if account_currency == currency else rate(currency, value) / rate(account_currency, value)
                    sums[a] += sign * amount * factor
    if len(sys.argv) > 7:
        with open(sys.argv[7], newline="", encoding="utf-8") as f:
            shown = [Decimal(row["period"]) for row in csv.DictReader(f)]
    else:
        shown = [a[3] for a in accounts]
    if len(shown) != len(accounts):
        raise SystemExit("%d figures for %d accounts" % (len(shown), len(accounts)))
    worst = max((abs(s - e) for s, e in zip(shown, sums)), default=Decimal(0))
    bad = [(accounts[i][:2], shown[i], sums[i]) for i in range(len(sums)) if abs(shown[i] - sums[i]) > Decimal("0.0001")]
    print("accounts %d, largest difference %s, largest sum %s" % (len(sums), worst, max((abs(s) for s in sums), default=0)))
    for b in bad[:10]:
        print("differs:", b)
    return 1 if bad else 0


sys.exit(main())
