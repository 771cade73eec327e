"""The share of real, published VINs (data/world/real-vins.txt) that the bundled world set gives a maker and a
country, run through the built karolix-cli as an operator's batch would be.

Run by ctest when python3 is installed: python3 test_real_vins.py KAROLIX_CLI SOURCE_DIR
"""

import os
import re
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # leaves no __pycache__ in the source tree
import cli_runner  # noqa: E402

CLI = sys.argv.pop(1) if len(sys.argv) > 2 else "karolix-cli"
SOURCE_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
REAL_VINS = os.path.join(SOURCE_DIR, "data", "world", "real-vins.txt")

# Measured when the assembly-plants table went in: 130 of the 131 VINs (the one left is Z9Z..., whose maker no
# source we could check names). A change to the tables or the merge rules that loses makers fails here.
FLOOR = 130 / 131

VIN = re.compile(r"[A-HJ-NPR-Z0-9]{17}")


def read_real_vins():
    entries = []
    with open(REAL_VINS, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            if line.startswith("#") or not line.strip():
                continue
            vin, _, source = line.rstrip("\n").partition(" ")
            entries.append((number, vin, source.strip()))
    return entries


def identify(vins):
    """{vin: parsed JSON line} from one `identify --json -` over a directory made by `init` (the world set)."""
    with tempfile.TemporaryDirectory() as tmp:
        db = os.path.join(tmp, "db")
        cli_runner.init(CLI, db, timeout=240)
        return cli_runner.by_vin(cli_runner.identify(CLI, db, vins, timeout=240))


def maker_and_country(line):
    result = line.get("result") or {}
    return line["identified"] and bool(result.get("Factory")) and bool(result.get("Nation"))


class RealVins(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.entries = read_real_vins()
        cls.lines = identify([vin for _, vin, _ in cls.entries])

    def test_every_line_is_a_vin_with_its_source(self):
        seen = set()
        for number, vin, source in self.entries:
            with self.subTest(line=number):
                self.assertRegex(vin, VIN)
                self.assertTrue(source, "a VIN without the place it was published")
                self.assertNotIn(vin, seen)
                seen.add(vin)
        self.assertGreaterEqual(len(self.entries), 100)

    def test_the_world_set_names_maker_and_country_for_the_measured_share(self):
        vins = [vin for _, vin, _ in self.entries]
        self.assertEqual(sorted(self.lines), sorted(vins), "identify answered another set of VINs")
        missed = [vin for vin in vins if not maker_and_country(self.lines[vin])]
        share = (len(vins) - len(missed)) / len(vins)
        print("identified %d of %d (%.1f%%); missed: %s" % (len(vins) - len(missed), len(vins), 100 * share,
                                                          " ".join(missed)))
        self.assertGreaterEqual(share, FLOOR, "missed: " + " ".join(missed))

    def test_plant_vins_name_the_make_and_the_country_of_assembly(self):
        cases = [
            # VIN, Nation, Factory, Plant
            ("XWF0AHM75B0002747", "Russia", "Opel", "Avtotor, Kaliningrad"),
            ("X7MSB81VP8M009050", "Russia", "TagAZ", "TagAZ, Taganrog"),
            ("X8UP8X40005308610", "Russia", "Scania", "Scania-Peter, St Petersburg"),
            ("XWEPC811DB0004120", "Russia", "Kia / Hyundai", "Avtotor, Kaliningrad"),
            ("XWB3L32EDCA218918", "Uzbekistan", "Daewoo / Chevrolet / Ravon", "GM Uzbekistan (UzDaewoo)"),
            ("9BD19828SGB002255", "Brazil", "Fiat Automóveis", ""),
        ]
        for vin, nation, factory, plant in cases:
            with self.subTest(vin=vin):
                result = self.lines[vin]["result"]
                self.assertEqual((result["Nation"], result["Factory"], result["Plant"]), (nation, factory, plant))


if __name__ == "__main__":
    unittest.main()
