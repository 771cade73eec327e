#pragma once

#include "engine/Cells.h"
#include "engine/LangCode.h"
#include "engine/ReferenceSet.h"
#include "engine/ResultRecord.h"

#include <optional>

namespace karolix {

struct Options
{
    quint16 langCode = LangCode::None;
    bool sortByName = false; // walk the manufacturers by Firma instead of Kod
    int currentYear = 0;     // the calendar year model years are read against; 0: the clock's, asked per lookup
    // The result's texts from code records point into the reference set rather than share its strings, so that
    // threads looking up side by side do not contend for their reference counts. Only for a caller that is done
    // with the outcome before the set goes: such texts do not keep it alive.
    bool borrowTexts = false;
};

// Where the walk left the three reference cursors. Indexes: manufacturer into ReferenceSet::manufacturers(),
// class into that manufacturer's classes, code into the class's code group. -1 where the cursor has no record.
struct WalkPosition
{
    int manufacturer = -1;
    int classIndex = -1;
    int code = -1;

    bool operator==(const WalkPosition&) const = default;
};

// Everything the search command needs after one lookup.
struct Outcome
{
    bool identified = false;
    std::optional<int> manufacturer; // index into ReferenceSet::manufacturers() of the one that accepted
    ResultRecord result;             // including Check and Number as the search command completes them
    WalkPosition stop;
    bool checkDigitWanted = false;
    int mismatchLines = 0;
    bool commentRed = false; // a mismatch line was written
    bool checkRed = false;   // the check digit was wrong
    int beeps = 0;           // mismatch lines + wrong check digit + one for a failed lookup
    int warningBits = 0;     // 1: comment red, 2: check red (0 for a failed lookup)
    bool journal = false;    // the search command journals this lookup (failed, or a red mark left)

    bool operator==(const Outcome&) const = default;
};

// The whole lookup of the search command, without its windows: IdentifyVehicle, VerifyCheckDigit when asked for,
// the serial number, the red marks, the beeps and whether the lookup is journalled.
Outcome identify(const ReferenceSet& reference, const Cells& cells, const Options& options);

// The same lookup by the plain step-by-step walk over every manufacturer; the shipped engine must agree with it.
Outcome identifyPlain(const ReferenceSet& reference, const Cells& cells, const Options& options);

} // namespace karolix
