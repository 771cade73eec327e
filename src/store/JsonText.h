#pragma once

#include <QString>

namespace karolix {

// A JSON string literal, quoted and escaped. Dumps and the command-line output build their objects by hand so that
// the keys stand in the documented order (QJsonObject would sort them).
QString jsonString(const QString& text);

} // namespace karolix
