#include "ui/main/ReportStandIn.h"

#include "engine/LangCode.h"

namespace karolix {

ReportStandIn::ReportStandIn(const QString& objectName, LangWindow window, QObject* parent)
    : QObject(parent), m_window(window)
{
    setObjectName(objectName);
    for (const QString& control : LangTable::controls(m_window)) {
        const QString text = LangTable::text(m_window, control, LangCode::None).value_or(QString());
        if (control == LangTable::ReportTitle)
            m_title = text;
        else
            m_captions.insert(control, text);
    }
}

void ReportStandIn::applyLanguage(quint16 code)
{
    if (!LangCode::isLanguageKey(code))
        return;
    for (const QString& control : LangTable::controls(m_window)) {
        const auto text = LangTable::text(m_window, control, code);
        if (!text)
            continue;
        if (control == LangTable::ReportTitle)
            m_title = *text;
        else
            m_captions.insert(control, *text);
    }
    m_subtitlePrinted = LangTable::subtitlePrinted(m_window, code).value_or(true);
}

} // namespace karolix
