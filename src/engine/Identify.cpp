#include "engine/Identify.h"

#include "engine/CheckDigit.h"
#include "engine/IdentificationWalk.h"
#include "engine/ReferenceIndex.h"
#include "engine/SerialNumber.h"

#include <QVarLengthArray>

namespace karolix {

namespace {

// What the search command does after IdentifyVehicle: the check-digit test when asked for, the serial number,
// the warning bits, the beeps and whether the lookup goes into the journal.
Outcome completeLookup(IdentificationWalk& walk, bool identified, const Cells& cells, const Options& options)
{
    Outcome outcome;
    outcome.identified = identified;
    outcome.stop = walk.position();
    outcome.result = walk.takeResult();
    if (identified) {
        outcome.manufacturer = walk.position().manufacturer;
        outcome.checkDigitWanted = walk.checkDigitWanted();
        outcome.mismatchLines = walk.mismatchLines();
        outcome.commentRed = outcome.mismatchLines > 0;
        if (outcome.checkDigitWanted) {
            CheckVerdict verdict = VerifyCheckDigit(cells, options.langCode);
            outcome.result.Check = std::move(verdict.text);
            outcome.checkRed = !verdict.right;
        }
        writeSerialNumber(cells, outcome.result);
        outcome.warningBits = (outcome.commentRed ? 1 : 0) + (outcome.checkRed ? 2 : 0);
    }
    outcome.journal = !identified || outcome.warningBits != 0;
    outcome.beeps = outcome.mismatchLines + (outcome.checkRed ? 1 : 0) + (identified ? 0 : 1);
    return outcome;
}

} // namespace

Outcome identifyPlain(const ReferenceSet& reference, const Cells& cells, const Options& options)
{
    IdentificationWalk walk(reference, cells, options.langCode, IdentificationWalk::Records::FromText);
    walk.setCurrentYear(options.currentYear);
    const bool identified = walk.IdentifyVehicle(reference.order(options.sortByName));
    return completeLookup(walk, identified, cells, options);
}

Outcome identify(const ReferenceSet& reference, const Cells& cells, const Options& options)
{
    const std::vector<int>& order = reference.order(options.sortByName);
    if (order.empty())
        return identifyPlain(reference, cells, options);
    const ReferenceIndex& index = reference.index();
    IdentificationWalk walk(reference, cells, options.langCode, IdentificationWalk::Records::Compiled);
    // The index keys hold at most one character per position; cells that hold more take the plain walk.
    if (walk.hasLongCell())
        return identifyPlain(reference, cells, options);
    walk.setCurrentYear(options.currentYear);
    walk.setBorrowTexts(options.borrowTexts);

    // The candidates of this VIN: a few lists, each in ascending rank, merged as they are walked.
    QVarLengthArray<ReferenceIndex::Span, 8> sources;
    const auto& masks = index.firstMasks();
    const auto lookUp = [&](int slot) {
        walk.gatherMatchChars(masks[size_t(slot)]);
        const ReferenceIndex::Span span = index.lookup(slot, walk.matchChars(), options.sortByName);
        if (span.begin != span.end)
            sources.append(span);
    };
    const auto walkAlso = [&](ReferenceIndex::Span always) {
        if (always.begin != always.end)
            sources.append(always);
    };
    ReferenceIndex::Shortlist shortlist;
    if (walk.filledCells() == 0x1FFFFu
        && index.shortlist(QChar(walk.cellChar(1)), QChar(walk.cellChar(2)), options.sortByName, shortlist)) {
        for (const std::span<const int> slotList : shortlist.slotLists) {
            for (const int slot : slotList)
                lookUp(slot);
        }
        for (const ReferenceIndex::Span always : shortlist.always)
            walkAlso(always);
    } else {
        for (int slot = 0; slot < int(masks.size()); ++slot)
            lookUp(slot);
        walkAlso(index.alwaysCandidates(options.sortByName));
    }

    walk.ClearResult();
    // Candidates in the order in force; every manufacturer in between would give up at its first class.
    for (;;) {
        ReferenceIndex::Span* lowest = nullptr;
        for (ReferenceIndex::Span& source : sources) {
            if (source.begin != source.end && (!lowest || source.begin->rank < lowest->begin->rank))
                lowest = &source;
        }
        if (!lowest)
            break;
        const int manufacturer = (lowest->begin++)->manufacturer;
        if (const qint32 mask = index.beginningMask(manufacturer)) {
            walk.gatherMatchChars(mask);
            if (!index.mayFit(manufacturer, walk.matchChars()))
                continue;
        }
        walk.moveToManufacturer(manufacturer);
        if (walk.WalkClasses())
            return completeLookup(walk, true, cells, options);
        walk.ClearResult();
    }

    // Nobody accepted: the plain walk ends on the last manufacturer in order, its cursors where its walk left them.
    walk.moveToManufacturer(order.back());
    walk.WalkClasses();
    walk.ClearResult();
    return completeLookup(walk, false, cells, options);
}

} // namespace karolix
