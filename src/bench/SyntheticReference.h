#pragma once

#include "engine/Cells.h"
#include "store/ReferenceDump.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace karolix {

// A reference set of the size real reference data reach: one manufacturer for every distinct three-character
// world manufacturer identifier in the WMI fact tables, with the identifier as the code of its first class
// (positions 1-3) and country and maker as its record. Every other manufacturer is decoded further: model at
// positions 4-5, check digit at 9 ("ZHECK"), model year at 10 ("YEAR") and plant at 11 with serial-range lines.
class SyntheticReference
{
public:
    // Reads wmi-vpic.csv and wmi-universal.csv from dataDir. On failure returns false and sets error.
    bool load(const QString& dataDir, QString& error);

    const ReferenceData& data() const { return m_data; }
    int manufacturerCount() const { return int(m_data.manufacturers.size()); }

    // VINs to time: knownShare of them begin with an identifier of the set, the rest with one it lacks.
    // Deterministic for a seed.
    std::vector<Cells> makeVins(int count, double knownShare, quint32 seed) const;

    static QString vinText(const Cells& cells);
    // The VINs one a line, as `identify -` reads them.
    static QByteArray vinLines(const std::vector<Cells>& vins);

private:
    bool readCsv(const QString& path, QString& error);

    struct Maker
    {
        QString wmi;
        QString name;
        QString country;
        bool decoded = false;
        QStringList models; // codes of positions 4-5
    };
    std::vector<Maker> m_makers;
    QStringList m_seen;
    ReferenceData m_data;
};

} // namespace karolix
