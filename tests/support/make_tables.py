#!/usr/bin/python3
"""Creates the three invoice tables (and fact_it, fact_pe when named) as the calling application does, with
Debian's python3-dbf (an implementation independent of ours), and fills
them from a JSON description.

usage: make_tables.py FOLDER [ROWS.json]
ROWS.json: {"fact_e": [{"tipo_comp": 1, ...}], "fact_tr": [...], "fact_ca": [...],
            "columns": {"fact_e": "concepto N(1,0); moneda C(3)", ...}}
"columns" adds a shop's optional columns after a table's own ones; one
that names an own column ("cae C(10)") declares that column instead. Dates
are given as "YYYYMMDD"; a missing column stays blank.
"""
import datetime
import json
import os
import sys

import dbf

SCHEMAS = {
    "fact_e": "tipo_comp N(3,0); pos N(5,0); nro N(8,0); cuit N(11,0); "
              "tipodoc N(2,0); fecha D; total N(15,4); parcial N(15,4); "
              "iva N(6,2); cae C(14); vto C(8); error C(254)",
    "fact_tr": "tipo_comp N(3,0); pos N(5,0); nro N(8,0); id N(3,0); "
               "base N(15,4); alic N(6,2); desc C(50)",
    "fact_ca": "tipo_comp N(3,0); pos N(5,0); nro N(8,0); ca_tipo N(3,0); "
               "ca_pos N(5,0); ca_nro N(8,0)",
}
# Export vouchers' items and shipping permits: made only for the tests
# that name them, as a shop that exports has them.
EXPORT_SCHEMAS = {
    "fact_it": "tipo_comp N(3,0); pos N(5,0); nro N(8,0); codigo C(30); "
               "descrip C(60); cantidad N(15,6); umed N(2,0); precio N(15,6); "
               "bonif N(15,2); importe N(15,2)",
    "fact_pe": "tipo_comp N(3,0); pos N(5,0); nro N(8,0); permiso C(16); dst_merc N(3,0)",
}


def date_columns(schema):
    fields = (f.split() for f in schema.split(";") if f.strip())
    return {f[0].lower() for f in fields if f[1].upper() == "D"}


def with_columns(schema, extra):
    fields = [f.strip() for f in schema.split(";") if f.strip()]
    for column in (f.strip() for f in extra.split(";") if f.strip()):
        name = column.split()[0].lower()
        same = [i for i, f in enumerate(fields) if f.split()[0].lower() == name]
        if same:
            fields[same[0]] = column
        else:
            fields.append(column)
    return "; ".join(fields)


def value(name, v, dates):
    if name in dates and isinstance(v, str) and len(v) == 8 and v.isdigit():
        return datetime.date(int(v[:4]), int(v[4:6]), int(v[6:]))
    return v


def make(folder, rows):
    extra = rows.get("columns", {})
    schemas = dict(SCHEMAS)
    schemas.update({n: s for n, s in EXPORT_SCHEMAS.items() if n in rows or n in extra})
    for name, schema in schemas.items():
        if extra.get(name):
            schema = with_columns(schema, extra[name])
        dates = date_columns(schema)
        path = os.path.join(folder, name + ".dbf")
        table = dbf.Table(path, schema, dbf_type="db3", codepage="cp1252")
        table.open(dbf.READ_WRITE)
        for row in rows.get(name, []):
            table.append({k.lower(): value(k.lower(), v, dates) for k, v in row.items()})
        table.close()


if __name__ == "__main__":
    rows = {}
    if len(sys.argv) > 2:
        with open(sys.argv[2], encoding="utf-8") as f:
            rows = json.load(f)
    make(sys.argv[1], rows)
