#!/usr/bin/python3
"""The invoice tables as two dBase readers independent of ours see them
(Debian's python3-dbf and python3-dbfread), for the tests that kill writers.

  tables.py check FOLDER
      one line per table: "NAME count=C dbf=N,N,... dbfread=N,N,..."
      (C the header's record count, N the nro of each live row as each
      reader returns it); exits 1 with the complaint when a reader fails or
      the file is shorter than its header says.
  tables.py read-loop FOLDER STOPFILE
      reads every table under a shared lock, again and again, until STOPFILE
      exists; prints the number of rounds; exits 1 at the first complaint or
      duplicated row.
"""
import fcntl
import os
import struct
import sys
import time

import dbf
import dbfread

TABLES = ("fact_e", "fact_tr", "fact_ca")
KEYS = {"fact_e": ("tipo_comp", "pos", "nro"),
        "fact_tr": ("tipo_comp", "pos", "nro", "id"),
        "fact_ca": ("tipo_comp", "pos", "nro")}


def header_count(path):
    with open(path, "rb") as f:
        head = f.read(12)
        size = os.fstat(f.fileno()).st_size
    count, header_length, record_length = struct.unpack("<IHH", head[4:12])
    if size < header_length + count * record_length:
        raise ValueError("%s holds %d bytes, less than its header's %d records need"
                         % (path, size, count))
    return count


def with_dbf(path):
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    try:
        rows = [r for r in table if not dbf.is_deleted(r)]
        keys = [tuple(int(r[k]) for k in KEYS[os.path.basename(path)[:-4]]) for r in rows]
        for r in rows:
            list(r)  # every field decodes
        return len(table), keys
    finally:
        table.close()


def with_dbfread(path):
    table = dbfread.DBF(path, encoding="cp1252", char_decode_errors="strict")
    name = os.path.basename(path)[:-4]
    return [tuple(int(r[k.upper()]) for k in KEYS[name]) for r in table]


def read(folder, name):
    path = os.path.join(folder, name + ".dbf")
    count = header_count(path)
    dbf_count, by_dbf = with_dbf(path)
    if dbf_count != count:
        raise ValueError("%s: python3-dbf counts %d, the header %d" % (name, dbf_count, count))
    return count, by_dbf, with_dbfread(path)


def check(folder):
    for name in TABLES:
        count, by_dbf, by_dbfread = read(folder, name)
        print("%s count=%d dbf=%s dbfread=%s" % (
            name, count, ",".join(str(k[2]) for k in by_dbf),
            ",".join(str(k[2]) for k in by_dbfread)))


def lock_shared(f):
    # An open-file-description lock, as the engine takes: it conflicts with
    # the engine's and survives python3-dbf's own opening and closing.
    fcntl.fcntl(f, fcntl.F_OFD_SETLKW, struct.pack("hhqqi4x", fcntl.F_RDLCK, 0, 0, 0, 0))


def read_loop(folder, stop_file):
    rounds = 0
    while not os.path.exists(stop_file):
        for name in TABLES:
            with open(os.path.join(folder, name + ".dbf"), "rb") as guard:
                lock_shared(guard)
                count, by_dbf, by_dbfread = read(folder, name)
            for keys in (by_dbf, by_dbfread):
                if len(set(keys)) != len(keys):
                    raise ValueError("%s: a row read twice: %s" % (name, keys))
        rounds += 1
        time.sleep(0.01)  # a program polling the tables, not one that locks them out
    print(rounds)


if __name__ == "__main__":
    try:
        if sys.argv[1] == "check":
            check(sys.argv[2])
        else:
            read_loop(sys.argv[2], sys.argv[3])
    except Exception as e:  # any complaint of either reader fails the test
        sys.stderr.write("%s: %s\n" % (type(e).__name__, e))
        sys.exit(1)
