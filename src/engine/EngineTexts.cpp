/*
 * Builds the engine's user-facing texts: the class mismatch line, the check-digit verdict and the
 * failed-lookup message, each chosen by interface language code. The Russian texts that embed
 * MatchChars or a position list are assembled into one exactly sized string. Both Russian
 * assemblies use positionList, which turns a bit mask into a space-separated list of positions.
 */
#include "engine/EngineTexts.h"

#include "engine/LangCode.h"

#include <algorithm>

namespace karolix {

namespace {

// Positions 1..14 of a mask as "4 5 6 " into out (room for 14 * 3 characters); returns the length.
int positionList(qint32 mask, char16_t* out)
{
    int length = 0;
    // Bit k-1 stands for position k; bits above the fourteenth are ignored. Example: mask 0x2009
    // sets bits 0, 3 and 13, giving "1 4 14 " with length 7.
    for (int k = 1; k <= 14; ++k) {
        if (!(quint32(mask) & (1u << (k - 1))))
            continue;
        if (k >= 10)
            out[length++] = u'1';
        out[length++] = char16_t(u'0' + k % 10);
        out[length++] = u' ';
    }
    return length;
}

} // namespace

QString ClassPositionList(qint32 mask)
{
    char16_t positions[14 * 3];
    const int length = positionList(mask, positions);
    return QString(reinterpret_cast<const QChar*>(positions), length);
}

QString mismatchLine(quint16 langCode, QStringView matchChars, qint32 mask)
{
    switch (langCode) {
    case LangCode::Spanish:
        return QStringLiteral("Atención, problemas.");
    case LangCode::Portuguese:
        return QStringLiteral("Atenção, problemas.");
    case LangCode::English:
        return QStringLiteral("Attention, problem.");
    // Every language code other than these three, unknown ones included, gets the Russian text.
    default: {
        // "Код " + MatchChars + " в позиции(ях) " + positions + " не соответствует.", in one allocation.
        static constexpr QStringView head = u"Код ";
        static constexpr QStringView middle = u" в позиции(ях) ";
        static constexpr QStringView tail = u" не соответствует.";
        char16_t positions[14 * 3];
        const int length = positionList(mask, positions);
        // The size is the exact sum of the parts, so the copies below fill every uninitialized
        // character.
        QString line(head.size() + matchChars.size() + middle.size() + length + tail.size(), Qt::Uninitialized);
        QChar* at = line.data();
        at = std::copy(head.begin(), head.end(), at);
        at = std::copy(matchChars.begin(), matchChars.end(), at);
        at = std::copy(middle.begin(), middle.end(), at);
        at = std::copy(reinterpret_cast<const QChar*>(positions), reinterpret_cast<const QChar*>(positions) + length,
                       at);
        std::copy(tail.begin(), tail.end(), at);
        return line;
    }
    }
}

QString checkVerdictText(quint16 langCode, bool right, QStringView found)
{
    switch (langCode) {
    case LangCode::Spanish:
        return right ? QStringLiteral("Ok") : QStringLiteral("Atención, problemas");
    case LangCode::Portuguese:
        return right ? QStringLiteral("Ok") : QStringLiteral("Atenção, problemas");
    case LangCode::English:
        return right ? QStringLiteral("Ok") : QStringLiteral("Attention, problem");
    default:
        if (right)
            return QStringLiteral("Соответствует");
        // Made in one allocation: a wrong check digit is common in a batch.
        static constexpr QStringView before = u"Знак ";
        static constexpr QStringView after = u" не соответствует";
        QString text(before.size() + found.size() + after.size(), Qt::Uninitialized);
        QChar* at = text.data();
        at = std::copy(before.begin(), before.end(), at);
        // An empty found character, from an empty position 9, leaves the two fixed parts joined
        // around nothing.
        at = std::copy(found.begin(), found.end(), at);
        std::copy(after.begin(), after.end(), at);
        return text;
    }
}

QString failedLookupMessage(quint16 langCode)
{
    // Only Russian gets a Russian text here; Spanish, Portuguese and unknown codes all get the
    // English one, unlike the Russian fallback above.
    return langCode == LangCode::Russian ? QStringLiteral("Автомобиль не идентифицируется")
                                         : QStringLiteral("Manufacturer Undefined");
}

} // namespace karolix
