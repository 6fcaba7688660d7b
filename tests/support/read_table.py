#!/usr/bin/python3
"""Prints the live rows of a .dbf file, values joined by "|", with Debian's
python3-dbfread (an implementation independent of ours)."""
import sys

import dbfread


def text(v):
    if v is None:
        return ""
    if hasattr(v, "strftime"):
        return v.strftime("%Y%m%d")
    # Line breaks inside a value are shown escaped, one row per line.
    return str(v).replace("\r", "\\r").replace("\n", "\\n")


table = dbfread.DBF(sys.argv[1], encoding="cp1252", char_decode_errors="strict")
for record in table:
    sys.stdout.write("|".join(text(v) for v in record.values()) + "\n")
