#include "bench/SyntheticReference.h"

#include "engine/CheckDigit.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <map>
#include <random>

namespace karolix {

namespace {

// Characters a VIN may hold.
const QString vinAlphabet = QStringLiteral("ABCDEFGHJKLMNPRSTUVWXYZ0123456789");
const QString yearCharacters = QStringLiteral("BCDEFGHJKLMNPRSTVWXY123456789A");

// One CSV record: fields separated by commas, a field in double quotes may hold commas and doubled quotes.
QStringList splitCsvLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QString titleCase(const QString& text)
{
    QString result = text.toLower();
    bool start = true;
    for (QChar& c : result) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = !c.isLetterOrNumber();
    }
    return result;
}

} // namespace

bool SyntheticReference::readCsv(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("%1: cannot read it (%2). Give the folder of the WMI fact tables as the first argument.")
                    .arg(path, file.errorString());
        return false;
    }
    const QStringList header = splitCsvLine(QString::fromUtf8(file.readLine()).trimmed());
    const qsizetype wmiColumn = header.indexOf(QStringLiteral("wmi"));
    const qsizetype makerColumn = header.indexOf(QStringLiteral("manufacturer"));
    const qsizetype countryColumn = header.indexOf(QStringLiteral("country"));
    if (wmiColumn < 0 || makerColumn < 0 || countryColumn < 0) {
        error = QStringLiteral("%1: the first line must name the columns wmi, manufacturer and country.").arg(path);
        return false;
    }
    QSet<QString> seen(m_seen.begin(), m_seen.end());
    while (!file.atEnd()) {
        const QStringList fields = splitCsvLine(QString::fromUtf8(file.readLine()).trimmed());
        if (fields.size() <= std::max({wmiColumn, makerColumn, countryColumn}))
            continue;
        const QString wmi = fields[wmiColumn].trimmed().toUpper();
        if (wmi.size() != 3 || seen.contains(wmi))
            continue;
        seen.insert(wmi);
        m_seen << wmi;
        m_makers.push_back(
            Maker{wmi, fields[makerColumn].trimmed(), titleCase(fields[countryColumn].trimmed()), false, {}});
    }
    return true;
}

bool SyntheticReference::load(const QString& dataDir, QString& error)
{
    m_makers.clear();
    m_seen.clear();
    m_data = ReferenceData();
    for (const char* name : {"wmi-vpic.csv", "wmi-universal.csv"}) {
        if (!readCsv(dataDir + u'/' + QLatin1String(name), error))
            return false;
    }
    std::sort(m_makers.begin(), m_makers.end(), [](const Maker& a, const Maker& b) { return a.wmi < b.wmi; });

    std::mt19937 random(20240607);
    auto pick = [&random](const QString& from) {
        return from[std::uniform_int_distribution<int>(0, int(from.size()) - 1)(random)];
    };

    const qint32 identifier = 7;
    const qint32 model = (1 << 3) | (1 << 4);
    const qint32 checkDigit = 1 << 8;
    const qint32 modelYear = 1 << 9;
    const qint32 plant = 1 << 10;
    for (size_t i = 0; i < m_makers.size(); ++i) {
        Maker& maker = m_makers[i];
        const qint32 kod = qint32(i) + 1;
        m_data.manufacturers.emplace_back(kod, maker.name.left(20));
        m_data.classes.push_back({kod, identifier});
        m_data.codes.push_back({kod, identifier, maker.wmi, u'N' + maker.country + QStringLiteral("\nF") + maker.name});
        maker.decoded = i % 2 == 0;
        if (!maker.decoded)
            continue;
        for (qint32 mask : {model, checkDigit, modelYear, plant})
            m_data.classes.push_back({kod, mask});
        for (int m = 0; m < 6; ++m) {
            QString code = QString(pick(vinAlphabet)) + pick(vinAlphabet);
            if (maker.models.contains(code))
                continue;
            maker.models << code;
            m_data.codes.push_back(
                {kod, model, code,
                 QStringLiteral("MModel %1\nBSedan\nE1.6 l\nT5-speed manual\n1%2").arg(code).arg(kod * 10 + m)});
        }
        m_data.codes.push_back({kod, model, QStringLiteral("Z*"), QStringLiteral("MModel Z series\nCSpecial order")});
        m_data.codes.push_back({kod, checkDigit, QStringLiteral("ZHECK"), QString()});
        m_data.codes.push_back({kod, modelYear, QStringLiteral("YEAR"), QString()});
        for (const char* site : {"A", "B", "C"}) {
            m_data.codes.push_back(
                {kod, plant, QString::fromLatin1(site),
                 QStringLiteral("PPlant %1\nK%1000000 499999 early series\nK%1500000 999999 late series")
                     .arg(QLatin1String(site))});
        }
    }
    return true;
}

std::vector<Cells> SyntheticReference::makeVins(int count, double knownShare, quint32 seed) const
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    auto pick = [&random](const QString& from) {
        return from[std::uniform_int_distribution<int>(0, int(from.size()) - 1)(random)];
    };
    const QSet<QString> known(m_seen.begin(), m_seen.end());

    // Some identifiers of the fact tables hold letters a VIN cannot (I, O, Q); they stay in the reference set but
    // no VIN is made from them, so that the list can be typed or fed to the command-line tool as it stands.
    std::vector<const Maker*> typeable;
    for (const Maker& maker : m_makers) {
        if (std::all_of(maker.wmi.begin(), maker.wmi.end(), [](QChar c) { return vinAlphabet.contains(c); }))
            typeable.push_back(&maker);
    }

    std::vector<Cells> vins;
    vins.reserve(count);
    for (int v = 0; v < count; ++v) {
        Cells cells;
        for (QString& cell : cells)
            cell = pick(vinAlphabet);
        if (!typeable.empty() && share(random) < knownShare) {
            const Maker& maker = *typeable[std::uniform_int_distribution<size_t>(0, typeable.size() - 1)(random)];
            for (int k = 0; k < 3; ++k)
                cells[k] = maker.wmi[k];
            if (maker.decoded && !maker.models.isEmpty() && share(random) < 0.8) {
                const QString& code =
                    maker.models[std::uniform_int_distribution<int>(0, int(maker.models.size()) - 1)(random)];
                cells[3] = code[0];
                cells[4] = code[1];
            }
            cells[9] = pick(yearCharacters);
            cells[10] = pick(QStringLiteral("ABCD"));
            if (share(random) < 0.8)
                cells[8] = expectedCheckCharacter(cells);
        } else {
            QString wmi;
            do
                wmi = QString(pick(vinAlphabet)) + pick(vinAlphabet) + pick(vinAlphabet);
            while (known.contains(wmi));
            for (int k = 0; k < 3; ++k)
                cells[k] = wmi[k];
        }
        vins.push_back(cells);
    }
    return vins;
}

QString SyntheticReference::vinText(const Cells& cells)
{
    QString text;
    for (const QString& cell : cells)
        text += cell;
    return text;
}

QByteArray SyntheticReference::vinLines(const std::vector<Cells>& vins)
{
    QByteArray text;
    for (const Cells& cells : vins)
        text += vinText(cells).toLatin1() + '\n';
    return text;
}

} // namespace karolix
