"""Detailed makes from the NHTSA vPIC database (its SQLite snapshot), written as a make file (see makes.py).

vPIC ties each identifier to VIN schemas, each valid for a range of model years; a schema's patterns say what a
VIN means when its characters fit a key. A key is written over positions 4-8, then after "|" positions 10
onwards, one token a position: a character, `*` (anything), `#` (a digit), or a set such as [A-C] or [1357].
A key shorter than its part leaves the remaining positions free.

The mapping to our classes:
- positions 1-8: a class of the identifier and the descriptor part. One code for each key (its sets expanded,
  one code per combination) whose descriptor part has at most two `*`. Its record gathers, for every schema,
  what every key of that schema that covers the code says (model, body, doors, engine), and joins the schemas:
  a model with the years of the schemas that name it ("Honda Accord (2003–2007)"), the other details as the
  distinct texts in the order of the newest year. A key that also names position 10 is read as if it did not:
  the schema's years already bound it. Keys that name position 11 or later are left out, except the plant keys.
- position 11: the plant, from the keys whose only named position is 11; a catch-all `*` without lines ends the
  class, since a plant the snapshot does not know is no fault of the VIN.
"""

import itertools
import re
import sqlite3

from . import makes as makefile

VIN_CHARS = makefile.VIN_CHARS
DIGITS = "0123456789"
DASH = "\u2013"

MODEL, BODY, DOORS, DISPLACEMENT_L, CYLINDERS, ENGINE_MODEL, FUEL = 28, 5, 14, 13, 9, 18, 24
PLANT_CITY, PLANT_STATE, PLANT_COUNTRY = 31, 77, 75
TRANSMISSION_STYLE, TRANSMISSION_SPEEDS = 37, 63
ELEMENTS = (MODEL, BODY, DOORS, DISPLACEMENT_L, CYLINDERS, ENGINE_MODEL, FUEL, PLANT_CITY, PLANT_STATE,
            PLANT_COUNTRY, TRANSMISSION_STYLE, TRANSMISSION_SPEEDS)
PLANT_ELEMENTS = (PLANT_CITY, PLANT_STATE, PLANT_COUNTRY)
MAX_VALUES = 3  # distinct texts kept per detail; more would only be a list of everything the code ever was


class KeyError_(ValueError):
    pass


def tokens(part):
    """One token a position: None for `*`, else the set of characters the position may hold."""
    out, i = [], 0
    while i < len(part):
        c = part[i]
        if c == "*":
            out.append(None)
        elif c == "#":
            out.append(frozenset(DIGITS))
        elif c == "[":
            end = part.find("]", i)
            if end < 0:
                raise KeyError_("unclosed set in %r" % part)
            out.append(char_set(part[i + 1:end]))
            i = end
        else:
            out.append(frozenset(c))
        i += 1
    return out


def char_set(body):
    """[A-C] or [1357]: a range runs in the order of the VIN characters, letters I, O, Q never included."""
    chars, i = set(), 0
    while i < len(body):
        if i + 2 < len(body) and body[i + 1] == "-":
            low, high = body[i], body[i + 2]
            order = VIN_CHARS if low in VIN_CHARS and high in VIN_CHARS else None
            if low.isdigit() and high.isdigit():
                chars.update(str(d) for d in range(int(low), int(high) + 1))
            elif order and low.isalpha() and high.isalpha():
                chars.update(c for c in VIN_CHARS if c.isalpha() and low <= c <= high)
            else:
                raise KeyError_("bad range in [%s]" % body)
            i += 3
        else:
            chars.add(body[i])
            i += 1
    return frozenset(c for c in chars if c in VIN_CHARS)


def parse_key(keys):
    """(descriptor: 5 tokens for positions 4-8, rest: {position: token} for positions 10 on)."""
    vds, _, after = keys.partition("|")
    head = tokens(vds)[:5]
    head += [None] * (5 - len(head))
    rest = {10 + i: t for i, t in enumerate(tokens(after)) if t is not None}
    return head, rest


def expand(head):
    """The codes of a descriptor key: one per combination of its sets, `*` kept."""
    choices = [["*"] if t is None else sorted(t) for t in head]
    if any(not c for c in choices):
        return []
    return ["".join(p) for p in itertools.product(*choices)]


def meet(code, key):
    """The code of the VINs that fit both, or None when none does."""
    out = []
    for a, b in zip(code, key):
        if a == "*":
            out.append(b)
        elif b == "*" or a == b:
            out.append(a)
        else:
            return None
    return "".join(out)


def generalisations(code):
    """Every key text that covers a code: the code with any of its named positions made `*`."""
    named = [i for i, c in enumerate(code) if c != "*"]
    for r in range(len(named) + 1):
        for free in itertools.combinations(named, r):
            chars = list(code)
            for i in free:
                chars[i] = "*"
            yield "".join(chars), len(named) - r


def years_text(spans):
    """"2003–2007, 2013" from a set of model years; an open end (None) reads as "2013–"."""
    years = sorted(y for y in spans if y is not None)
    if not years:
        return ""
    runs = []
    for y in years:
        if runs and runs[-1][1] == y - 1:
            runs[-1][1] = y
        else:
            runs.append([y, y])
    return ", ".join(str(a) if a == b else "%d%s%d" % (a, DASH, b) for a, b in runs)


COUNTRIES = {"UNITED STATES": "USA", "KOREA": "South Korea"}


def nice(text):
    """Place names as people write them: "UNITED STATES (USA)" as USA, "EAST LIBERTY" as East Liberty."""
    text = " ".join((text or "").split())
    text = re.sub(r" \(.*\)$", "", text)
    if text.upper() in COUNTRIES:
        return COUNTRIES[text.upper()]
    if text and text == text.upper() and any(c.isalpha() for c in text):
        text = " ".join("-".join(p.capitalize() for p in w.split("-")) for w in text.split(" "))
    return text


class Snapshot:
    """What the converter reads of a vPIC database."""

    def __init__(self, path, last_year):
        # Patterns are looked up by schema, which the snapshot has no index for: work on a copy in memory.
        source = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
        self.db = sqlite3.connect(":memory:")
        source.backup(self.db)
        source.close()
        self.db.execute("CREATE INDEX IF NOT EXISTS pattern_schema ON Pattern (VinSchemaId)")
        self.last_year = last_year
        self.lookups = {}

    def lookup(self, element, attribute):
        table = self.lookup_table(element)
        if not table:
            return attribute
        names = self.lookups.get(table)
        if names is None:
            if not table.isidentifier():
                return attribute
            names = {str(i): n for i, n in self.db.execute('SELECT Id, Name FROM "%s"' % table)}
            self.lookups[table] = names
        return names.get(str(attribute), "")

    def lookup_table(self, element):
        row = self.db.execute("SELECT LookupTable FROM Element WHERE Id = ?", (element,)).fetchone()
        return row[0] if row and row[0] else ""

    def model_makes(self):
        return {str(m): n for m, n in self.db.execute(
            "SELECT mm.ModelId, mk.Name FROM Make_Model mm JOIN Make mk ON mk.Id = mm.MakeId")}

    def make_of(self, wmi):
        row = self.db.execute("SELECT mk.Name FROM Wmi w JOIN Make mk ON mk.Id = w.MakeId WHERE w.Wmi = ?",
                              (wmi,)).fetchone()
        return row[0] if row else ""

    def patterns(self, wmi):
        """(schema id, first year, last year, keys, element, attribute) of every pattern under an identifier."""
        marks = ",".join("?" * len(ELEMENTS))
        return self.db.execute(
            "SELECT wv.VinSchemaId, wv.YearFrom, wv.YearTo, p.Keys, p.ElementId, p.AttributeId "
            "FROM Wmi w JOIN Wmi_VinSchema wv ON wv.WmiId = w.Id "
            "JOIN Pattern p ON p.VinSchemaId = wv.VinSchemaId "
            "WHERE w.Wmi = ? AND p.ElementId IN (%s) ORDER BY wv.YearFrom, wv.VinSchemaId, p.Id" % marks,
            (wmi,) + ELEMENTS).fetchall()


def engine_text(values):
    parts = []
    if values.get(DISPLACEMENT_L):
        try:
            parts.append("%.1f L" % float(values[DISPLACEMENT_L]))
        except ValueError:
            parts.append(values[DISPLACEMENT_L] + " L")
    if values.get(CYLINDERS):
        parts.append(values[CYLINDERS] + " cyl")
    if values.get(ENGINE_MODEL):
        parts.append(values[ENGINE_MODEL])
    fuel = values.get(FUEL, "")
    if fuel and not fuel.lower().startswith("gasoline"):
        parts.append(fuel.lower())
    return ", ".join(parts)


def counted_text(values, element, count, unit):
    """The value of an element with the count that goes with it ("Sedan, 4 doors"), or alone without one."""
    text = values.get(element, "")
    number = values.get(count, "")
    if text and number:
        return "%s, %s %s" % (text, number, unit)
    return text


def join_values(ranked):
    """Distinct texts, newest first, at most MAX_VALUES; a text that only repeats part of a fuller one goes."""
    parts = {text: set(text.split(", ")) for text in ranked}
    ranked = {text: year for text, year in ranked.items()
              if not any(parts[text] < parts[other] for other in ranked)}
    ordered = sorted(ranked.items(), key=lambda kv: (-kv[1], kv[0]))
    return " / ".join(text for text, _ in ordered[:MAX_VALUES])


def convert(snapshot, wmi, firma):
    """The makes of one identifier, finest first: [{"wmi", "firma", "classes"}], the first with the class of
    positions 1-8, the others with coarser classes for keys of more than two `*`; each with the plant class."""
    model_makes = snapshot.model_makes()
    default_make = snapshot.make_of(wmi)
    schemas = {}  # schema id -> (years, {key text: [(named positions, element, value)]})
    plants = {}  # position-11 character -> {element: {value: newest year}}
    for schema, first, last, keys, element, attribute in snapshot.patterns(wmi):
        last = min(last if last is not None else snapshot.last_year, snapshot.last_year)
        if first > last:
            continue
        try:
            head, rest = parse_key(keys)
        except KeyError_:
            continue
        value = snapshot.lookup(element, attribute)
        if element == MODEL:
            value = ("%s %s" % (model_makes.get(str(attribute), default_make), value)).strip()
        value = nice(value) if element in PLANT_ELEMENTS else " ".join(str(value).split())
        if not value:
            continue
        rest.pop(10, None)
        if element in PLANT_ELEMENTS:
            if all(t is None for t in head) and set(rest) == {11}:
                for c in rest[11]:
                    plants.setdefault(c, {}).setdefault(element, {})
                    plants[c][element][value] = max(plants[c][element].get(value, 0), last)
            continue
        if rest:
            continue
        entry = schemas.setdefault(schema, (set(), {}))
        entry[0].update(range(first, last + 1))
        for code in expand(head):
            entry[1].setdefault(code, []).append((5 - code.count("*"), element, value))
    keys = set()
    for _, keyed in schemas.values():
        keys.update(keyed)
    memos = {c: describe(c, schemas) for c in keys if c.count("*") <= makefile.MAX_STARS}
    # A VIN fits one code only: where two keys of different positions overlap (the model by positions 4-6, the
    # engine by position 8), the VIN needs a code of their overlap, or it gets what only one of them says.
    for code in list(memos):
        free = [i for i, c in enumerate(code) if c == "*"]
        if not free:
            continue
        for key in keys:
            both = meet(code, key)
            if both is None or both in memos or both.count("*") > makefile.MAX_STARS:
                continue
            memo = describe(both, schemas)
            if memo != memos[code]:
                memos[both] = memo
    rows = []
    for code in sorted(memos, key=lambda c: (c.count("*"), c)):
        if memos[code]:
            rows.append((wmi + code, memos[code]))
    plant_rows = []
    for c in sorted(plants, key=VIN_CHARS.index):
        by = plants[c]
        place = ", ".join(join_values(by[e]) for e in PLANT_ELEMENTS if by.get(e))
        plant_rows.append((c, ["P" + place]))
    if plant_rows:
        plant_rows.append(("*", []))

    def make(mask, rows):
        classes = {mask: rows}
        if plant_rows:
            classes[makefile.positions_mask("11")] = plant_rows
        return {"wmi": wmi, "firma": firma, "classes": classes}

    made = [make(makefile.positions_mask("1-8"), rows)]
    # A key with more than two `*` cannot be a code of positions 1-8, and where nothing finer lies under it what
    # it says would be lost. Such keys become codes of a coarser class (positions 1-3 and the positions the key
    # names) of a further manufacturer, walked after the finer one: a VIN that no finer code knows still gets
    # what they say before the plain manufacturer takes it.
    coarse = {}
    for key in keys:
        if key.count("*") > makefile.MAX_STARS:
            named = tuple(i for i, c in enumerate(key) if c != "*")
            coarse.setdefault(named, []).append(key)
    for named in sorted(coarse, key=lambda n: (-len(n), n)):
        mask = 0b111
        for i in named:
            mask |= 1 << (3 + i)
        rows = []
        for key in sorted(coarse[named]):
            memo = describe(key, schemas)
            if memo:
                rows.append((wmi + "".join(key[i] for i in named), memo))
        if rows:
            made.append(make(mask, rows))
    return made


def describe(code, schemas):
    """The record lines of one code over all schemas, or [] when no schema says anything of it."""
    models = {}  # model -> years
    details = {"B": {}, "E": {}, "T": {}}
    for years, keyed in schemas.values():
        values, strength = {}, {}
        for key, named in generalisations(code):
            for weight, element, value in keyed.get(key, ()):
                # The most specific key decides; keys of equal weight that disagree are joined.
                if weight > strength.get(element, -1):
                    strength[element] = weight
                    values[element] = value
                elif weight == strength[element] and value not in values[element].split(" / "):
                    values[element] += " / " + value
        if not values:
            continue
        newest = max(years)
        if values.get(MODEL):
            models.setdefault(values[MODEL], set()).update(years)
        for tag, text in (("B", counted_text(values, BODY, DOORS, "doors")), ("E", engine_text(values)),
                          ("T", counted_text(values, TRANSMISSION_STYLE, TRANSMISSION_SPEEDS, "speeds"))):
            if text:
                details[tag][text] = max(details[tag].get(text, 0), newest)
    if not models and not any(details.values()):
        return []
    memo = []
    if models:
        ordered = sorted(models.items(), key=lambda kv: (-max(kv[1]), kv[0]))
        memo.append("M" + " / ".join("%s (%s)" % (name, years_text(ys)) for name, ys in ordered[:MAX_VALUES]))
    for tag in ("B", "E", "T"):
        if details[tag]:
            memo.append(tag + join_values(details[tag]))
    return memo
