#include "engine/EngineTexts.h"

#include "engine/LangCode.h"

namespace karolix {

QString ClassPositionList(qint32 mask)
{
    QString list;
    for (int k = 1; k <= 14; ++k) {
        if (quint32(mask) & (1u << (k - 1))) {
            list += QString::number(k);
            list += u' ';
        }
    }
    return list;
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
    default: {
        QString line = QStringLiteral("Код ");
        line.append(matchChars);
        line += QStringLiteral(" в позиции(ях) ") + ClassPositionList(mask) + QStringLiteral(" не соответствует.");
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
        QString text = QStringLiteral("Знак ");
        text.append(found);
        text += QStringLiteral(" не соответствует");
        return text;
    }
}

QString failedLookupMessage(quint16 langCode)
{
    return langCode == LangCode::Russian ? QStringLiteral("Автомобиль не идентифицируется")
                                         : QStringLiteral("Manufacturer Undefined");
}

} // namespace karolix
