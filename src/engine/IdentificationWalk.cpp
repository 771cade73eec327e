#include "engine/IdentificationWalk.h"

#include "engine/CodeMatching.h"
#include "engine/EngineTexts.h"
#include "engine/ModelYear.h"
#include "engine/ReferenceIndex.h"

#include <QDate>

#include <bit>

namespace karolix {

IdentificationWalk::IdentificationWalk(const ReferenceSet& reference, const Cells& cells, quint16 langCode,
                                       Records records)
    : m_reference(reference), m_cells(cells), m_langCode(langCode), m_records(records)
{
    if (m_records == Records::FromText) {
        m_serialChars = serialChars(cells);
        m_serial = SerialProbe::of(m_serialChars);
    } else {
        // In locals, so that the loop keeps them in registers rather than in the walk.
        quint32 filled = 0;
        bool longCell = false;
        for (int k = 0; k < 17; ++k) {
            const qsizetype size = cells[k].size();
            if (size != 0) {
                m_cellChars[k] = cells[k].front().unicode();
                filled |= 1u << k;
                longCell = longCell || size > 1;
            }
        }
        m_filledCells = filled;
        m_longCell = longCell;
        // The same characters without building a string: an empty cell leaves no character.
        char16_t serial[7];
        int length = 0;
        for (int k = 10; k < 17; ++k) {
            if (m_filledCells & (1u << k))
                serial[length++] = m_cellChars[k];
        }
        m_serial = SerialProbe::of(QStringView(serial, length));
    }
}

void IdentificationWalk::ClearResult()
{
    m_result = ResultRecord();
    m_checkDigitWanted = false;
    m_pos1Done = false;
    m_pos2Done = false;
    m_pos3Done = false;
}

void IdentificationWalk::moveToManufacturer(int manufacturer)
{
    m_position.manufacturer = manufacturer;
    if (m_records == Records::Compiled) {
        const ReferenceIndex::Manufacturer& maker = m_reference.index().manufacturer(manufacturer);
        m_firstClass = maker.firstClass;
        m_classCount = maker.classCount;
    } else {
        m_classCount = int(m_reference.manufacturers()[manufacturer].classes.size());
    }
    moveToClass(m_classCount == 0 ? -1 : 0);
}

void IdentificationWalk::moveToClass(int classIndex)
{
    m_position.classIndex = classIndex;
    if (classIndex < 0) {
        m_codeGroup = -1;
        m_codeCount = 0;
    } else if (m_records == Records::Compiled) {
        const ReferenceIndex::Class& cls = m_reference.index().classAt(m_firstClass + classIndex);
        m_firstCode = cls.firstCode;
        m_codeCount = cls.codeCount;
    } else {
        m_codeGroup = m_reference.manufacturers()[m_position.manufacturer].classes[classIndex].codeGroup;
        m_codeCount = int(m_reference.codeGroups()[m_codeGroup].size());
    }
    m_position.code = m_codeCount == 0 ? -1 : 0;
}

std::optional<qint32> IdentificationWalk::classMask(int classIndex) const
{
    if (m_records == Records::Compiled) {
        const ReferenceIndex::Class& cls = m_reference.index().classAt(m_firstClass + classIndex);
        return cls.blank ? std::nullopt : std::optional<qint32>(cls.mask);
    }
    return m_reference.manufacturers()[m_position.manufacturer].classes[classIndex].mask;
}

bool IdentificationWalk::IdentifyVehicle(const std::vector<int>& order)
{
    ClearResult();
    m_position = WalkPosition();
    if (order.empty())
        return false;
    size_t rank = 0;
    moveToManufacturer(order[rank]);
    for (size_t step = 0; step < order.size(); ++step) {
        if (WalkClasses())
            return true;
        ClearResult();
        // Next at the last manufacturer does not move, and its classes and codes stay where the walk left them.
        if (rank + 1 < order.size())
            moveToManufacturer(order[++rank]);
    }
    return false;
}

bool IdentificationWalk::WalkClasses()
{
    if (m_classCount == 0)
        return false;
    if (!classMask(m_position.classIndex))
        return false;
    moveToClass(0);
    const int count = m_classCount;
    for (int step = 0; step < count; ++step) {
        // Only a first class can be blank (blank masks sort first); a blank one read as a number is 0.
        const qint32 mask = classMask(m_position.classIndex).value_or(0);
        gatherMatchChars(mask);
        if (!MatchCodes()) {
            if (!(m_pos1Done && m_pos2Done && m_pos3Done))
                return false;
            reportMismatch(mask);
        }
        if (mask & 1)
            m_pos1Done = true;
        if (mask & 2)
            m_pos2Done = true;
        if (mask & 4)
            m_pos3Done = true;
        if (m_position.classIndex + 1 < count)
            moveToClass(m_position.classIndex + 1);
    }
    return true;
}

void IdentificationWalk::gatherMatchChars(qint32 mask)
{
    clearMatchChars();
    quint32 bits = quint32(mask) & 0x1FFFFu;
    if (m_records == Records::Compiled) {
        // One character a cell: at most 17, always in place.
        bits &= m_filledCells;
        while (bits != 0) {
            m_matchShort[m_matchSize++] = QChar(m_cellChars[std::countr_zero(bits)]);
            bits &= bits - 1;
        }
        return;
    }
    while (bits != 0) {
        const int k = std::countr_zero(bits);
        bits &= bits - 1;
        const QString& cell = m_cells[k];
        appendMatchChars(cell.constData(), cell.size());
    }
}

void IdentificationWalk::setMatchChars(QStringView matchChars)
{
    clearMatchChars();
    appendMatchChars(matchChars.data(), matchChars.size());
}

void IdentificationWalk::clearMatchChars()
{
    m_matchSize = 0;
    if (m_longMatch) {
        m_longMatch = false;
        m_matchLong.clear();
    }
}

void IdentificationWalk::appendMatchChars(const QChar* characters, qsizetype count)
{
    if (!m_longMatch && m_matchSize + count <= qsizetype(std::size(m_matchShort))) {
        std::copy(characters, characters + count, m_matchShort + m_matchSize);
        m_matchSize += count;
        return;
    }
    if (!m_longMatch) {
        m_matchLong = QString(m_matchShort, m_matchSize);
        m_longMatch = true;
    }
    m_matchLong.append(characters, count);
}

bool IdentificationWalk::patternFits(int code, int wildcards) const
{
    if (m_records == Records::Compiled) {
        const ReferenceIndex::Code& compiled = m_reference.index().codeAt(m_firstCode + code);
        return compiled.wildcards == wildcards && PatternMatches(*compiled.main, matchChars());
    }
    const QString& main = m_reference.codeGroups()[m_codeGroup][code].main;
    return wildcardCount(main) == wildcards && PatternMatches(main, matchChars());
}

void IdentificationWalk::applyRecord(int code)
{
    if (m_records == Records::Compiled) {
        const ReferenceIndex& index = m_reference.index();
        index.records().apply(index.codeAt(m_firstCode + code).record, m_serial, m_result, m_borrowTexts);
    } else {
        ApplyCodeRecord(m_reference.codeGroups()[m_codeGroup][code].memo, m_serialChars, m_result);
    }
}

bool IdentificationWalk::codeFitsPassOne(int code)
{
    bool fits;
    bool checkDigit;
    bool modelYear;
    if (m_records == Records::Compiled) {
        const ReferenceIndex::Code& compiled = m_reference.index().codeAt(m_firstCode + code);
        fits = compiled.equals(matchChars());
        checkDigit = compiled.checkDigit;
        modelYear = compiled.modelYear;
    } else {
        const QString& main = m_reference.codeGroups()[m_codeGroup][code].main;
        fits = QStringView(main) == matchChars();
        checkDigit = main == checkDigitCode;
        modelYear = main == modelYearCode;
    }
    if (fits) {
        applyRecord(code);
        return true;
    }
    if (checkDigit) {
        m_checkDigitWanted = true;
        return true;
    }
    if (modelYear && m_currentYear == 0)
        m_currentYear = QDate::currentDate().year();
    if (modelYear && DecodeModelYear(matchChars(), m_modelYearText, m_currentYear)) {
        m_result.Year = m_modelYearText;
        return true;
    }
    return false;
}

bool IdentificationWalk::MatchCodes()
{
    const int count = m_codeCount;
    if (count == 0)
        return false;

    if (m_records == Records::Compiled) {
        const ReferenceIndex& index = m_reference.index();
        const ReferenceIndex::Class& cls = index.classAt(m_firstClass + m_position.classIndex);
        const ReferenceIndex::ClassLookup* lookup = index.classLookup(cls);
        // The lookup answers for MatchChars of every position of the mask, as the walk over every code would.
        if (lookup && matchChars().size() == lookup->length)
            return matchCodesByLookup(index, cls, *lookup);
    }

    // Pass 1: plain codes and the special words; then patterns with one '*', then with two.
    // Each pass starts at the first code and ends on the last one when nothing fitted.
    for (m_position.code = 0;; ++m_position.code) {
        if (codeFitsPassOne(m_position.code))
            return true;
        if (m_position.code + 1 == count)
            break;
    }
    for (int wildcards = 1; wildcards <= 2; ++wildcards) {
        for (m_position.code = 0;; ++m_position.code) {
            if (patternFits(m_position.code, wildcards)) {
                applyRecord(m_position.code);
                return true;
            }
            if (m_position.code + 1 == count)
                break;
        }
    }
    return false;
}

bool IdentificationWalk::matchCodesByLookup(const ReferenceIndex& index, const ReferenceIndex::Class& cls,
                                            const ReferenceIndex::ClassLookup& lookup)
{
    // Pass 1 stops at the first code that is MatchChars or "ZHECK", or earlier at a "YEAR" that reads.
    const int stop = std::min(index.firstFitting(cls, 0, matchChars()), lookup.firstCheckDigit);
    if (lookup.firstModelYear < stop) {
        m_position.code = lookup.firstModelYear;
        if (codeFitsPassOne(m_position.code))
            return true;
    }
    if (stop != ReferenceIndex::noCode) {
        m_position.code = stop;
        if (codeFitsPassOne(m_position.code))
            return true;
    }
    for (int wildcards = 1; wildcards <= 2; ++wildcards) {
        const int first = index.firstFitting(cls, wildcards, matchChars());
        if (first != ReferenceIndex::noCode) {
            m_position.code = first;
            applyRecord(first);
            return true;
        }
    }
    m_position.code = m_codeCount - 1;
    return false;
}

void IdentificationWalk::reportMismatch(qint32 mask)
{
    m_result.Comment.append(mismatchLine(m_langCode, matchChars(), mask));
    ++m_mismatchLines;
}

} // namespace karolix
