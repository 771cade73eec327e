#pragma once

#include "engine/Cells.h"
#include "engine/CodeRecord.h"
#include "engine/Identify.h"
#include "engine/ReferenceIndex.h"
#include "engine/ReferenceSet.h"
#include "engine/ResultRecord.h"

#include <QString>

#include <optional>

#include <vector>

namespace karolix {

// The step-by-step walk over the reference set for one VIN: the run-time values of identification
// (MatchChars, the three identifier flags, CheckDigitWanted, ModelYearText) and the three cursors of the
// manufacturers, classes and codes tables, kept explicitly instead of in shared globals.
class IdentificationWalk
{
public:
    // How a fitting code's record is applied: read from its text each time (the plain walk), or from the
    // compiled form the reference index keeps (the shipped engine). Both have the same effect.
    enum class Records
    {
        FromText,
        Compiled
    };

    IdentificationWalk(const ReferenceSet& reference, const Cells& cells, quint16 langCode, Records records);

    // The calendar year model years are read against (see DecodeModelYear); 0, the default: the clock's.
    void setCurrentYear(int year) { m_currentYear = year; }
    // See Options::borrowTexts; only compiled records lend their texts.
    void setBorrowTexts(bool borrow) { m_borrowTexts = borrow; }

    // Empties the result record and clears CheckDigitWanted and the three identifier flags.
    void ClearResult();

    // Tries the manufacturers in the given order (indexes into reference.manufacturers()) until one accepts.
    bool IdentifyVehicle(const std::vector<int>& order);

    // Puts the manufacturers cursor on a manufacturer; its first class and that class's first code follow.
    void moveToManufacturer(int manufacturer);
    // Tries the current manufacturer; true when every class passed.
    bool WalkClasses();
    // Looks for the code of the current class that fits MatchChars, in three passes.
    bool MatchCodes();

    // MatchChars := the cells at the positions of a mask (bits 0..16), in ascending position order.
    void gatherMatchChars(qint32 mask);
    void setMatchChars(QStringView matchChars);
    QStringView matchChars() const
    {
        return m_longMatch ? QStringView(m_matchLong) : QStringView(m_matchShort, m_matchSize);
    }

    // Compiled: whether a cell holds more than one character, which the compiled walk cannot take; which cells
    // hold one (bit k-1 for cell k); the character of cell k (1-based), 0 for an empty one.
    bool hasLongCell() const { return m_longCell; }
    quint32 filledCells() const { return m_filledCells; }
    char16_t cellChar(int k) const { return m_cellChars[k - 1]; }

    const ResultRecord& result() const { return m_result; }
    ResultRecord takeResult() { return std::move(m_result); }
    const WalkPosition& position() const { return m_position; }
    bool checkDigitWanted() const { return m_checkDigitWanted; }
    bool pos1Done() const { return m_pos1Done; }
    bool pos2Done() const { return m_pos2Done; }
    bool pos3Done() const { return m_pos3Done; }
    int mismatchLines() const { return m_mismatchLines; }

private:
    void moveToClass(int classIndex);
    std::optional<qint32> classMask(int classIndex) const;
    void reportMismatch(qint32 mask);
    void applyRecord(int code);
    bool codeFitsPassOne(int code);
    bool patternFits(int code, int wildcards) const;
    bool matchCodesByLookup(const ReferenceIndex& index, const ReferenceIndex::Class& cls,
                            const ReferenceIndex::ClassLookup& lookup);

    const ReferenceSet& m_reference;
    const Cells& m_cells;
    const quint16 m_langCode;
    const Records m_records;
    bool m_borrowTexts = false;

    QString m_serialChars;
    SerialProbe m_serial;
    // Compiled: the cells as characters, read once (every cell holds at most one character then).
    char16_t m_cellChars[17] = {};
    quint32 m_filledCells = 0; // bit k-1: cell k is not empty
    bool m_longCell = false;   // a cell holds more than one character: not a walk for compiled records
    // MatchChars: in place while it fits (always, when every cell holds one character), else in m_matchLong.
    void clearMatchChars();
    void appendMatchChars(const QChar* characters, qsizetype count);
    QChar m_matchShort[24];
    qsizetype m_matchSize = 0;
    bool m_longMatch = false;
    QString m_matchLong;
    QString m_modelYearText;
    int m_currentYear = 0;
    bool m_checkDigitWanted = false;
    bool m_pos1Done = false;
    bool m_pos2Done = false;
    bool m_pos3Done = false;
    int m_mismatchLines = 0;
    ResultRecord m_result;
    WalkPosition m_position;
    int m_classCount = 0; // classes of the current manufacturer
    int m_codeCount = 0;  // codes of the current class
    int m_codeGroup = -1; // plain walk: code group of the current class
    int m_firstClass = 0; // compiled: the current manufacturer's classes and the current class's codes in the
    int m_firstCode = 0;  // reference index's flat arrays
};

} // namespace karolix
