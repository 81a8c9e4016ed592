#!/usr/bin/python3
"""Cross-checks statement test files on native SQLite tables.

    /usr/bin/python3 tests/sql/crosscheck.py tests/sql/*.test

Runs every record of the files on Python's sqlite3 (the same SQLite as the
engine's) and compares with the expected rows, independently of the engine.
It imitates the dBase storage (text cut to its width without trailing
blanks, a blank text is '', numbers rounded to their decimals, blank numbers,
dates and logicals are null) and the dialect (table names as file names,
double-quoted literals, dd.mm.yyyy date literals, TRUE/FALSE, Upper of every
letter, case-sensitive LIKE). It knows nothing of raw record copies, locks
or field types, so a difference it reports is worth a careful look, not a
verdict.
"""
import re
import sqlite3
import sys
from decimal import Decimal, ROUND_HALF_UP

KEYWORDS = set("""select from where group order by union all insert into values delete update set create table
and or not in like is null as on join left inner outer having distinct asc desc limit""".split())


def fmt_number(v):
    if v == 0:
        return "0"
    if isinstance(v, int):
        return str(v)
    r = repr(float(v))
    a = abs(v)
    if 1e-6 <= a < 1e16:
        s = format(Decimal(r), 'f')
        if '.' in s:
            s = s.rstrip('0').rstrip('.')
        return s
    # C++ shortest form: 1e+16, 1e-07
    m = re.match(r'^(-?[\d.]+)e([+-])(\d+)$', r)
    if m:
        return "%se%s%02d" % (m.group(1), m.group(2), int(m.group(3)))
    return r


def csv_field(v):
    if v is None:
        s = ""
    elif isinstance(v, bool):
        s = "T" if v else "F"
    elif isinstance(v, (int, float)):
        s = fmt_number(v)
    else:
        s = str(v)
    if any(c in s for c in ',"\n\r') or (s and (s[0].isspace() or s[-1].isspace())):
        s = '"' + s.replace('"', '""') + '"'
    return s


def csv_row(row):
    return ",".join(csv_field(v) for v in row)


def py_upper(s):
    if s is None:
        return None
    if not isinstance(s, str):
        return s
    out = []
    for c in s:
        u = c.upper()
        out.append(u if len(u) == 1 else c)
    return "".join(out)


class Field:
    def __init__(self, name, typ, length=0, dec=0, cp=1252):
        self.name, self.type, self.length, self.dec, self.cp = name, typ, length, dec, cp

    def decl(self):
        return {'C': 'TEXT COLLATE RTRIM', 'N': 'DBFNUM', 'F': 'DBFNUM', 'D': 'DATETEXT', 'L': 'LOGICAL'}[self.type]


class EmuError(Exception):
    pass


def tokenize(sql):
    toks = []
    i, n = 0, len(sql)
    while i < n:
        c = sql[i]
        if c.isspace():
            j = i
            while j < n and sql[j].isspace():
                j += 1
            toks.append(('ws', sql[i:j]))
            i = j
        elif sql.startswith('--', i):
            j = sql.find('\n', i)
            j = n if j < 0 else j
            toks.append(('ws', ' '))
            i = j
        elif c in "'\"":
            j = i + 1
            buf = []
            while True:
                if j >= n:
                    raise EmuError("unterminated string")
                if sql[j] == c:
                    if j + 1 < n and sql[j + 1] == c:
                        buf.append(c)
                        j += 2
                        continue
                    break
                buf.append(sql[j])
                j += 1
            toks.append(('sq' if c == "'" else 'dq', "".join(buf)))
            i = j + 1
        elif c == ':' and i + 1 < n and (sql[i + 1].isalpha() or sql[i + 1] == '_'):
            j = i + 1
            while j < n and (sql[j].isalnum() or sql[j] == '_'):
                j += 1
            toks.append(('param', sql[i + 1:j]))
            i = j
        elif c.isalpha() or c == '_':
            j = i
            while j < n and (sql[j].isalnum() or sql[j] == '_'):
                j += 1
            toks.append(('id', sql[i:j]))
            i = j
        elif c.isdigit():
            j = i
            while j < n and (sql[j].isdigit() or sql[j] == '.'):
                j += 1
            toks.append(('num', sql[i:j]))
            i = j
        else:
            two = sql[i:i + 2]
            if two in ('<>', '<=', '>=', '!=', '||', '=='):
                toks.append(('op', two))
                i += 2
            else:
                toks.append(('op', c))
                i += 1
    return toks


def table_key(name, directive=False):
    if not directive and '/' in name or '..' in name or '\\' in name:
        raise EmuError("table name leaves the folder: " + name)
    base = name
    if base.lower().endswith('.dbf'):
        base = base[:-4]
    return base.lower()


def sq(s):
    return "'" + s.replace("'", "''") + "'"


class Emulator:
    def __init__(self):
        self.db = sqlite3.connect(":memory:", detect_types=sqlite3.PARSE_DECLTYPES)
        sqlite3.register_converter("LOGICAL", lambda b: None if b is None else (b not in (b'0', b'0.0')))
        self.db.create_function("upper", 1, py_upper, deterministic=True)
        self.db.execute("PRAGMA case_sensitive_like = ON")
        self.tables = {}  # key -> list of Field
        self.params = {}

    # ---- storage -----------------------------------------------------
    def ident(self, key):
        return '"t_' + key.replace("/", "_") + '"'

    def create(self, name, fields):
        key = table_key(name, True)
        self.drop(key)
        self.tables[key] = fields
        cols = ", ".join('"%s" %s' % (f.name.upper(), f.decl()) for f in fields)
        self.db.execute("CREATE TABLE %s (%s)" % (self.ident(key), cols))

    def drop(self, key):
        if key in self.tables:
            self.db.execute("DROP TABLE %s" % self.ident(key))
            del self.tables[key]

    def store(self, f, v):
        if f.type == 'C':
            if v is None:
                return ''
            if isinstance(v, bool):
                v = 'T' if v else 'F'
            if isinstance(v, float):
                v = ('%.15g' % v)
            s = str(v)
            try:
                s.encode('cp%d' % f.cp)
            except UnicodeEncodeError:
                raise EmuError("field %s: character cannot be stored in code page %d: %r" % (f.name, f.cp, s))
            return s[:f.length].rstrip(' ')
        if f.type in 'NF':
            if v is None or (isinstance(v, str) and not v.strip()):
                return None
            if isinstance(v, str):
                try:
                    v = float(v.strip())
                except ValueError:
                    raise EmuError("field %s: not a number %r" % (f.name, v))
            d = Decimal(repr(float(v))).quantize(Decimal(1).scaleb(-f.dec), rounding=ROUND_HALF_UP)
            text = format(d, 'f')
            if len(text) > f.length:
                raise EmuError("field %s: %s does not fit N(%d,%d)" % (f.name, text, f.length, f.dec))
            if f.dec == 0:
                return int(d)
            return float(d)
        if f.type == 'D':
            if v is None or v == '':
                return None
            if not isinstance(v, str) or not re.match(r'^\d{4}-\d{2}-\d{2}$', v):
                raise EmuError("field %s: not a date %r" % (f.name, v))
            return v
        if f.type == 'L':
            if v is None:
                return None
            if isinstance(v, str):
                return 1 if v.strip().upper() in ('T', 'Y', 'TRUE') else 0
            return 1 if v else 0
        return v

    def normalise(self, key):
        fields = self.tables[key]
        rows = self.db.execute("SELECT * FROM %s ORDER BY rowid" % self.ident(key)).fetchall()
        out = [tuple(self.store(f, v) for f, v in zip(fields, r)) for r in rows]
        self.db.execute("DELETE FROM %s" % self.ident(key))
        if out:
            self.db.executemany("INSERT INTO %s VALUES (%s)" % (self.ident(key), ",".join("?" * len(fields))), out)

    def insert_rows(self, key, rows):
        fields = self.tables[key]
        out = []
        for r in rows:
            r = list(r)[:len(fields)] + [None] * max(0, len(fields) - len(r))
            out.append(tuple(self.store(f, v) for f, v in zip(fields, r)))
        if out:
            self.db.executemany("INSERT INTO %s VALUES (%s)" % (self.ident(key), ",".join("?" * len(fields))), out)

    # ---- dialect -----------------------------------------------------
    def translate(self, sql):
        toks = tokenize(sql)
        sig = [k for k, t in enumerate(toks) if t[0] != 'ws']
        out = []
        referenced = []
        # find table-name positions
        state = None  # 'from' while inside a FROM list
        idx = 0
        names = {}  # position -> (start, end, key)
        while idx < len(sig):
            k = sig[idx]
            kind, text = toks[k]
            low = text.lower() if kind == 'id' else None
            expect_table = False
            if kind == 'id' and low in ('from', 'into', 'update', 'join', 'table'):
                expect_table = True
                state = 'from' if low in ('from', 'join') else None
            elif kind == 'op' and text == ',' and state == 'from':
                expect_table = True
            elif kind == 'id' and low in ('where', 'group', 'order', 'union', 'set', 'values', 'select', 'having'):
                state = None
            elif kind == 'op' and text in ('(', ')'):
                if state == 'from' and text == ')':
                    state = None
            if expect_table and idx + 1 < len(sig):
                t = sig[idx + 1]
                tk, tt = toks[t]
                if tk == 'dq' or (tk == 'id' and tt.lower() not in ('select',)):
                    end = t
                    name = tt
                    if tk == 'id' and idx + 3 < len(sig) and toks[sig[idx + 2]] == ('op', '.') \
                            and toks[sig[idx + 3]][0] == 'id':
                        name = tt + '.' + toks[sig[idx + 3]][1]
                        end = sig[idx + 3]
                    key = table_key(name)
                    names[t] = (t, end, key)
                    referenced.append(key)
                    # skip an alias
                    nxt = idx + (4 if end != t else 2)
                    idx = nxt
                    if state == 'from' and idx < len(sig):
                        ak, at = toks[sig[idx]]
                        if ak == 'id' and at.lower() not in KEYWORDS:
                            idx += 1
                    continue
            idx += 1
        k = 0
        while k < len(toks):
            if k in names:
                _, end, key = names[k]
                out.append(self.ident(key))
                k = end + 1
                continue
            kind, text = toks[k]
            if kind in ('sq', 'dq'):
                m = re.match(r'^(\d{1,2})\.(\d{1,2})\.(\d{4})$', text)
                if m:
                    text = "%s-%02d-%02d" % (m.group(3), int(m.group(2)), int(m.group(1)))
                out.append(sq(text))
            elif kind == 'param':
                out.append(':' + text)
            elif kind == 'id' and text.upper() in ('TRUE', 'FALSE'):
                out.append('1' if text.upper() == 'TRUE' else '0')
            else:
                out.append(text)
            k += 1
        s = "".join(out).strip()
        if s.endswith(';'):
            s = s[:-1]
        return s, referenced

    def bind(self):
        return dict(self.params)

    def run(self, sql):
        m = re.match(r'^\s*CREATE\s+TABLE\s+("([^"]+)"|(\S+))\s*\((.*)\)\s*;?\s*$', sql, re.I | re.S)
        if m:
            name = m.group(2) or m.group(3)
            fields = []
            defs = re.findall(r'(\w+)\s+(CHAR\s*\(\s*(\d+)\s*\)|DECIMAL\s*\(\s*(\d+)\s*,\s*(\d+)\s*\)|SMALLINT|INTEGER|DATE|BOOLEAN)',
                              m.group(4), re.I)
            for fname, t, clen, p, s in defs:
                tu = t.upper()
                if tu.startswith('CHAR'):
                    fields.append(Field(fname, 'C', int(clen)))
                elif tu.startswith('DECIMAL'):
                    fields.append(Field(fname, 'N', int(p) + 2, int(s)))
                elif tu == 'SMALLINT':
                    fields.append(Field(fname, 'N', 6, 0))
                elif tu == 'INTEGER':
                    fields.append(Field(fname, 'N', 11, 0))
                elif tu == 'DATE':
                    fields.append(Field(fname, 'D', 8))
                elif tu == 'BOOLEAN':
                    fields.append(Field(fname, 'L', 1))
            self.create(name, fields)
            return None, None
        s, refs = self.translate(sql)
        for r in refs:
            if r not in self.tables:
                raise EmuError("no such table " + r)
        self.db.execute("SAVEPOINT stmt")
        try:
            try:
                cur = self.db.execute(s, self.bind())
            except sqlite3.Error as e:
                raise EmuError("%s\n  translated: %s" % (e, s))
            if cur.description is not None:
                res = [d[0] for d in cur.description], cur.fetchall()
                self.db.execute("RELEASE stmt")
                return res
            count = cur.rowcount
            # a command: normalise the written table
            first = re.match(r'^\s*(INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s', sql, re.I)
            if first and refs:
                self.normalise(refs[0])
            self.db.execute("RELEASE stmt")
            return None, count
        except EmuError:
            self.db.execute("ROLLBACK TO stmt")
            self.db.execute("RELEASE stmt")
            raise


def typed(text):
    if re.match(r'^\d{4}-\d{2}-\d{2}$', text):
        return text
    try:
        return int(text)
    except ValueError:
        pass
    try:
        return float(text)
    except ValueError:
        return text


def parse_file(path):
    lines = open(path, encoding='utf-8').read().split('\n')
    recs = []
    i = 0
    while i < len(lines):
        l = lines[i]
        if not l.strip() or l.strip().startswith('#'):
            i += 1
            continue
        start = i
        words = l.split()
        i += 1
        rest = []
        while i < len(lines) and lines[i].strip():
            rest.append(lines[i].rstrip('\r'))
            i += 1
        recs.append((start + 1, words[0], words[1:], rest))
    return recs


def main(path, verbose=False):
    emu = Emulator()
    failures = 0
    for line, kw, args, rest in parse_file(path):
        try:
            if kw == 'create':
                text = " ".join(args + rest)
                m = re.match(r'^\s*(\S+)(?:\s+codepage\s+(\d+))?\s+(.*)$', text)
                fields = []
                for column in m.group(3).split(','):
                    w = column.split()
                    t = w[1].upper()
                    fields.append(Field(w[0], t, int(w[2]) if len(w) > 2 else (8 if t == 'D' else 1),
                                        int(w[3]) if len(w) > 3 else 0, int(m.group(2) or 1252)))
                emu.create(m.group(1), fields)
            elif kw == 'rows':
                key = table_key(args[0], True)
                fields = emu.tables[key]
                names = [f.name.upper() for f in fields]
                cols = [c.strip().upper() for c in " ".join(args[1:]).split(',')] if args[1:] else names
                idxs = [names.index(c) for c in cols]
                rows = []
                for r in rest:
                    vals = r.split('|')
                    assert len(vals) == len(idxs), "line %d: %d values for %d fields" % (line, len(vals), len(idxs))
                    row = [None] * len(fields)
                    for ix, v in zip(idxs, vals):
                        f = fields[ix]
                        if f.type == 'C':
                            row[ix] = v
                        elif f.type in 'NF':
                            row[ix] = None if not v.strip() else (int(v) if re.match(r'^-?\d+$', v.strip()) else float(v))
                        elif f.type == 'D':
                            row[ix] = v.strip() or None
                        elif f.type == 'L':
                            row[ix] = None if v.strip() in ('', '?') else (v.strip() == 'T')
                    rows.append(row)
                emu.insert_rows(key, rows)
            elif kw == 'copy':
                src, dst = table_key(args[0], True), table_key(args[1], True)
                fields = emu.tables[src]
                rows = emu.db.execute("SELECT * FROM %s ORDER BY rowid" % emu.ident(src)).fetchall()
                emu.create(args[1], [Field(f.name, f.type, f.length, f.dec, f.cp) for f in fields])
                emu.insert_rows(dst, rows)
            elif kw == 'delete':
                emu.drop(table_key(args[0]))
            elif kw == 'layout':
                fields = emu.tables[table_key(args[0], True)]
                got = ["%s %s %d %d" % (f.name.upper(), f.type, f.length if f.type not in 'DL' else (8 if f.type == 'D' else 1), f.dec) for f in fields]
                want = [" ".join(l.split()).upper() for l in rest]
                if got != want:
                    failures += 1
                    print("%s:%d: EMU: layout %s, expected %s" % (path, line, got, want))
            elif kw in ('open', 'close'):
                pass
            elif kw == 'empty':
                emu.db.execute("DELETE FROM %s" % emu.ident(table_key(args[0])))
            elif kw == 'param':
                emu.params[args[0]] = typed(" ".join(args[1:]))
            elif kw == 'clearparams':
                emu.params.clear()
            elif kw == 'statement':
                sql = "\n".join(rest)
                try:
                    cols, res = emu.run(sql)
                    if args[0] == 'error':
                        print("%s:%d: EMU: statement succeeded, error expected" % (path, line))
                        failures += 1
                    elif args[0] == 'count' and res != int(args[1]):
                        print("%s:%d: EMU: changed %s rows, expected %s" % (path, line, res, args[1]))
                        failures += 1
                except EmuError as e:
                    if args[0] != 'error':
                        print("%s:%d: EMU: error %s" % (path, line, e))
                        failures += 1
                    elif verbose:
                        print("%s:%d: expected error: %s" % (path, line, e))
            elif kw == 'append':
                sql = "\n".join(rest)
                cols, rows = emu.run(sql)
                emu.insert_rows(table_key(args[0]), rows)
            elif kw in ('query', 'filter'):
                sep = rest.index('----')
                sql = "\n".join(rest[:sep])
                expected = rest[sep + 1:]
                if kw == 'filter':
                    sql = "SELECT * FROM \"%s\" WHERE %s" % (args[0], sql)
                cols, rows = emu.run(sql)
                got = [csv_row(r) for r in rows]
                if 'header' in args:
                    hdr = expected[0]
                    expected = expected[1:]
                    if hdr.lower() != ",".join(cols).lower():
                        print("%s:%d: EMU: header %s, expected %s" % (path, line, ",".join(cols), hdr))
                        failures += 1
                expected = ['' if e == '(empty)' else e for e in expected]
                if 'rowsort' in args:
                    expected = sorted(expected)
                    got = sorted(got)
                if got != expected:
                    failures += 1
                    print("%s:%d: EMU: rows differ\n  sql: %s\n  expected:\n    %s\n  got:\n    %s" % (
                        path, line, sql.replace('\n', '\n       '), "\n    ".join(expected) or '(none)',
                        "\n    ".join(got) or '(none)'))
            else:
                print("%s:%d: unknown directive %s" % (path, line, kw))
        except Exception as e:
            failures += 1
            print("%s:%d: EMU: %s: %s" % (path, line, type(e).__name__, e))
    print("%s: %d problems" % (path, failures))
    return failures


if __name__ == '__main__':
    total = 0
    for p in sys.argv[1:]:
        if p == '-v':
            continue
        total += main(p, '-v' in sys.argv)
    sys.exit(1 if total else 0)
