#!/usr/bin/env python3
"""Builds the MAC vendor table that the program embeds, from the IEEE MA-L registry.

usage: gen_vendor_table.py <registry oui.csv> <output table>

The output starts with nine '#' lines ending in LF, then one row per prefix, "aa:bb:cc,Name",
each ending in CR LF. Names are quoted (RFC 4180) only when they hold a comma or a double quote.
"""
import csv
import os
import re
import sys

HEADER = [
    "# Pelloran MAC vendor table: MA-L prefixes and the organisations they are assigned to.",
    "# Source: the IEEE MA-L registry in its comma-separated form (Debian ieee-data, oui.csv).",
    "# Generated from that source at build time by tools/gen_vendor_table.py; not edited by hand.",
    "# Format: one row per prefix, prefix,name; every row ends in CR LF, these lines in LF.",
    "# The prefix is three octets in lower-case hexadecimal joined by colons (aa:bb:cc).",
    "# The name is the registry's organisation name with surrounding white space removed.",
    "# A name holding a comma or a double quote is enclosed in double quotes (RFC 4180),",
    "# with each double quote inside it written twice; other names are written bare.",
    "# A prefix that the registry lists more than once keeps its first entry only.",
]

ASSIGNMENT = re.compile(r"[0-9A-Fa-f]{6}")
LINE_BREAKS = re.compile(r"[\r\n]+")
# Unicode's White_Space property, the set the program's reader trims as well.
WHITE_SPACE = "\t\n\v\f\r \x85\xa0\u1680" + "".join(map(chr, range(0x2000, 0x200B))) + \
    "\u2028\u2029\u202f\u205f\u3000"


def quoted(name):
    if "," in name or '"' in name:
        return '"' + name.replace('"', '""') + '"'
    return name


def rows(registry_path):
    seen = set()
    with open(registry_path, encoding="utf-8", newline="") as f:
        reader = csv.reader(f, strict=True)
        header = next(reader, None)
        if not header or header[:3] != ["Registry", "Assignment", "Organization Name"]:
            raise SystemExit(f"{registry_path}: unexpected header {header!r}")
        for line, record in enumerate(reader, start=2):
            if len(record) < 3 or record[0] != "MA-L":
                continue
            assignment = record[1].strip()
            if not ASSIGNMENT.fullmatch(assignment):
                raise SystemExit(f"{registry_path}:{line}: bad assignment {assignment!r}")
            a = assignment.lower()
            prefix = f"{a[0:2]}:{a[2:4]}:{a[4:6]}"
            # A row must stay on one line; the registry has no such names today.
            name = LINE_BREAKS.sub(" ", record[2]).strip(WHITE_SPACE)
            if not name or prefix in seen:
                continue
            seen.add(prefix)
            yield prefix, name


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    registry_path, out_path = argv[1], argv[2]
    body = [f"{prefix},{quoted(name)}\r\n" for prefix, name in rows(registry_path)]
    if not body:
        raise SystemExit(f"{registry_path}: no MA-L rows")
    text = "".join(line + "\n" for line in HEADER) + "".join(body)
    tmp = out_path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(tmp, out_path)


if __name__ == "__main__":
    main(sys.argv)
