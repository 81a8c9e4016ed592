#!/usr/bin/python3
"""Fills empty translations of a catalog from a table: po-fill.py CATALOG TABLE

TABLE holds pairs of lines, the text then its translation, separated by blank
lines; English catalogs may pass '-' to copy every empty entry's text."""
import re
import sys


def unquote(block):
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', block))


def main():
    catalog, table = sys.argv[1], sys.argv[2]
    pairs = {}
    if table != "-":
        chunks = [c.strip("\n").split("\n") for c in open(table, encoding="utf-8").read().split("\n\n")]
        for chunk in chunks:
            if len(chunk) >= 2:
                pairs[chunk[0]] = chunk[1]
    text = open(catalog, encoding="utf-8").read()
    entries = text.split("\n\n")
    out = []
    for entry in entries:
        m = re.search(r'^msgid ((?:".*"\n?)+)msgstr ""\s*$', entry, re.M)
        if m and 'msgid ""\nmsgstr ""\n"' not in entry:
            msgid = unquote(m.group(1))
            if msgid and (table == "-" or msgid.encode().decode("unicode_escape") in pairs or msgid in pairs):
                key = msgid if msgid in pairs else msgid
                value = msgid if table == "-" else pairs.get(msgid, pairs.get(key))
                if value is not None:
                    entry = entry[: m.start()] + "msgid " + m.group(1) + 'msgstr "' + value.replace('"', '\\"') + '"'
        out.append(entry)
    open(catalog, "w", encoding="utf-8").write("\n\n".join(out))


main()
