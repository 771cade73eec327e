#pragma once

#include "lang/LangTable.h"

#include <QMap>
#include <QObject>
#include <QString>

namespace karolix {

// A printed report as the rest of the program sees it until its rendering exists: its title, its label captions
// and whether its subtitle prints, all following the interface language.
class ReportStandIn : public QObject
{
    Q_OBJECT
public:
    ReportStandIn(const QString& objectName, LangWindow window, QObject* parent = nullptr);

    void applyLanguage(quint16 code);

    const QString& title() const { return m_title; }
    QString caption(const QString& label) const { return m_captions.value(label); }
    bool subtitlePrinted() const { return m_subtitlePrinted; }

private:
    LangWindow m_window;
    QString m_title;
    QMap<QString, QString> m_captions;
    bool m_subtitlePrinted = true;
};

} // namespace karolix
