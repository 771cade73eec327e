#pragma once

#include "store/TableSchema.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace karolix {

// How a value is stored in a field and compared: one place for the rules every dataset follows.
class FieldValue
{
public:
    // The value as the field stores it: null for an empty value (an empty text or blob included), qint64 for
    // integers, QString for text, 'YYYY-MM-DD' and 'HH:MM:SS' for dates and times (QDate, QTime, QDateTime or text
    // accepted), QByteArray for blobs. Throws StoreError (Invalid) naming the field and file when it does not fit.
    static QVariant normalise(const FieldDef& field, const QString& file, const QVariant& value);

    // Equality of stored values (text exactly); two empty values are equal.
    static bool same(const QVariant& a, const QVariant& b);
    static bool sameAll(const std::vector<QVariant>& a, const std::vector<QVariant>& b);

    // Order of one index field: empty first, numbers by value, text ignoring case.
    static int compare(const QVariant& a, const QVariant& b, FieldType type);
};

} // namespace karolix
