#pragma once

#include <QString>
#include <QStringView>

namespace karolix {

// A JSON string literal, quoted and escaped. Dumps and the command-line output build their objects by hand so that
// the keys stand in the documented order (QJsonObject would sort them).
QString jsonString(QStringView text);
// The same, appended to `out` without temporaries (for output of many lines).
void appendJsonString(QString& out, QStringView text);

} // namespace karolix
