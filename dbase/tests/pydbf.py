#!/usr/bin/python3
"""dBase tables through Debian's python3-dbf, an implementation independent
of ours, for the tests of the tables.

  pydbf.py make PATH SPEC CODEPAGE ROWS.json   create a table and fill it
  pydbf.py dump PATH                          header facts, then every record
                                              ("*" marks a deleted one)
  pydbf.py append PATH N TIPO                 N rows, each under an exclusive
                                              lock of the whole file, as a
                                              program beside vandrel would
  pydbf.py set PATH RECNO FIELD VALUE         one field of record RECNO (from
                                              0) changed in place
  pydbf.py delete|undelete PATH RECNO         the record's deletion flag
  pydbf.py refill PATH ROWS.json              every record removed (zap), then
                                              the rows appended
"""
import datetime
import fcntl
import json
import struct
import sys

import dbf


def text(v):
    if v is None:
        return ""
    if isinstance(v, (datetime.date,)):
        return v.strftime("%Y%m%d")
    if isinstance(v, str):
        return v.rstrip()
    return repr(v)


def value(v):
    if isinstance(v, str) and len(v) == 8 and v.isdigit():
        return datetime.date(int(v[:4]), int(v[4:6]), int(v[6:]))
    return v


def make(path, spec, codepage, rows_path):
    with open(rows_path, encoding="utf-8") as f:
        rows = json.load(f)
    table = dbf.Table(path, spec, dbf_type="db3", codepage=codepage)
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append({k.lower(): value(v) for k, v in row.items()})
    table.close()


def dump(path):
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    print("count=%d" % len(table))
    print("date=%s" % table.last_update.strftime("%Y%m%d"))
    print("fields=%s" % "; ".join(table.structure()))
    for record in table:
        flag = "*" if dbf.is_deleted(record) else " "
        print(flag + "|".join(text(v) for v in record))
    table.close()


def lock_whole_file(f):
    # An open-file-description lock: python3-dbf opens and closes the file
    # on descriptors of its own, which would drop a classic lockf at once.
    flock = struct.pack("hhqqi4x", fcntl.F_WRLCK, 0, 0, 0, 0)
    fcntl.fcntl(f, fcntl.F_OFD_SETLKW, flock)


def append(path, n, tipo):
    for i in range(1, n + 1):
        with open(path, "rb+") as guard:
            lock_whole_file(guard)
            table = dbf.Table(path)
            table.open(dbf.READ_WRITE)
            table.append({"tipo_comp": tipo, "pos": 1, "nro": i, "parcial": i, "iva": 21})
            table.close()


def change(path, action):
    with open(path, "rb+") as guard:
        lock_whole_file(guard)
        table = dbf.Table(path)
        table.open(dbf.READ_WRITE)
        action(table)
        table.close()


def set_field(table, recno, field, v):
    dbf.write(table[recno], **{field: value(json.loads(v))})


def refill(table, rows_path):
    with open(rows_path, encoding="utf-8") as f:
        rows = json.load(f)
    table.zap()
    for row in rows:
        table.append({k.lower(): value(v) for k, v in row.items()})


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    elif command == "dump":
        dump(sys.argv[2])
    elif command == "append":
        append(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif command == "set":
        change(sys.argv[2], lambda t: set_field(t, int(sys.argv[3]), sys.argv[4], sys.argv[5]))
    elif command == "delete":
        change(sys.argv[2], lambda t: dbf.delete(t[int(sys.argv[3])]))
    elif command == "undelete":
        change(sys.argv[2], lambda t: dbf.undelete(t[int(sys.argv[3])]))
    elif command == "refill":
        change(sys.argv[2], lambda t: refill(t, sys.argv[3]))
