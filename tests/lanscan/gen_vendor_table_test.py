#!/usr/bin/env python3
"""The vendor table generator on a small registry: format, quoting, trimming, first entry wins."""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1) if len(sys.argv) > 1 else "tools/gen_vendor_table.py"

REGISTRY = (
    "Registry,Assignment,Organization Name,Organization Address\r\n"
    "MA-L,002272,American Micro-Fuel Device Corp.,2181 Buchanan Loop Ferndale WA US 98248 \r\n"
    'MA-L,3C5AB4,"Google, Inc.",1600 Amphitheatre Parkway Mountain View  US 94043 \r\n'
    'MA-L,001EFC,"JSC ""MASSA-K""","Russia"\r\n'
    "MA-L,080030,NETWORK RESEARCH CORPORATION,first\r\n"
    "MA-L,080030,ROYAL MELBOURNE INST OF TECH,second\r\n"
    "MA-L,AABBCC,\u00a0Spaced Name Ltd\t,somewhere\r\n"
    "MA-L,0A0B0C,   ,nameless\r\n"
    "MA-S,70B3D5,Short Block,ignored\r\n"
)

EXPECTED_ROWS = (
    "00:22:72,American Micro-Fuel Device Corp.\r\n"
    '3c:5a:b4,"Google, Inc."\r\n'
    '00:1e:fc,"JSC ""MASSA-K"""\r\n'
    "08:00:30,NETWORK RESEARCH CORPORATION\r\n"
    "aa:bb:cc,Spaced Name Ltd\r\n"
)


class Generator(unittest.TestCase):
    def generate(self, registry):
        with tempfile.TemporaryDirectory() as d:
            src, out = os.path.join(d, "oui.csv"), os.path.join(d, "table.csv")
            with open(src, "w", encoding="utf-8", newline="") as f:
                f.write(registry)
            result = subprocess.run([sys.executable, GENERATOR, src, out], capture_output=True)
            if result.returncode != 0:
                return None, result.stderr.decode()
            with open(out, "rb") as f:
                return f.read().decode("utf-8"), ""

    def test_rows_and_comments(self):
        text, err = self.generate(REGISTRY)
        self.assertIsNotNone(text, err)
        lines = text.split("\n")
        self.assertTrue(all(line.startswith("#") and not line.endswith("\r") for line in lines[:9]))
        self.assertFalse(lines[9].startswith("#"))
        self.assertEqual("".join(line + "\n" for line in lines[9:-1]), EXPECTED_ROWS)
        self.assertEqual(lines[-1], "")

    def test_malformed_registry_fails(self):
        for registry in (
            "Name,Other\r\nMA-L,002272,Acme\r\n",
            "Registry,Assignment,Organization Name,Organization Address\r\nMA-L,00227,Acme,x\r\n",
            "Registry,Assignment,Organization Name,Organization Address\r\n",
        ):
            text, _ = self.generate(registry)
            self.assertIsNone(text, registry)


if __name__ == "__main__":
    unittest.main()
