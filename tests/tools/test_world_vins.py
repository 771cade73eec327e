"""Real VINs of the detailed makes identified by karolix-cli on a directory made by `init` (the world set).

Run by ctest: python3 test_world_vins.py SOURCE_DIR KAROLIX_CLI
"""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # leaves no __pycache__ in the source tree
import cli_runner  # noqa: E402

SOURCE_DIR, CLI = sys.argv[1], sys.argv[2]
del sys.argv[1:3]
FIELDS = ("Model", "Body", "Engine", "Plant")


def published():
    rows = []
    with open(os.path.join(SOURCE_DIR, "data", "world", "detailed-vins.txt"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                parts = [p.strip() for p in line.split(" | ")]
                rows.append((parts[0], dict(zip(FIELDS, parts[1:5])), parts[5]))
    return rows


class DetailedMakes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        data = os.path.join(cls.tmp.name, "db")
        cli_runner.init(CLI, data, timeout=300)
        cls.rows = published()
        cls.results = cli_runner.by_vin(cli_runner.identify(CLI, data, [vin for vin, _, _ in cls.rows], timeout=300))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_published_vins_show_model_body_engine_and_plant(self):
        self.assertGreaterEqual(len(self.rows), 10)
        for vin, expected, source in self.rows:
            with self.subTest(vin=vin, source=source):
                item = self.results[vin]
                self.assertTrue(item["identified"])
                result = item["result"]
                self.assertTrue(result["Nation"])
                for field, words in expected.items():
                    if words != "-":
                        self.assertIn(words, result[field], field)
                # A detail the set knows is no mismatch: the comment stays free of warnings.
                self.assertFalse(item["warnings"]["mismatch"], result["Comment"])

    def test_an_unknown_descriptor_falls_back_to_maker_and_country_without_a_warning(self):
        # 1HG with a descriptor no Honda schema has, and a Lada index the tables do not list.
        cases = [("1HGZZ9990RA000000", "USA"), ("XTA99999051234567", "Russia")]
        data = os.path.join(self.tmp.name, "db")
        items = cli_runner.identify(CLI, data, [vin for vin, _ in cases], timeout=300, batch=False)
        for (vin, nation), item in zip(cases, items):
            with self.subTest(vin=vin):
                self.assertTrue(item["identified"])
                self.assertEqual(item["result"]["Nation"], nation)
                self.assertEqual(item["result"]["Model"], "")
                self.assertFalse(item["warnings"]["mismatch"])


if __name__ == "__main__":
    unittest.main()
