#include "store/FieldValue.h"

#include "store/StoreError.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <limits>

namespace karolix {

bool FieldValue::same(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toLongLong() == b.toLongLong();
}

bool FieldValue::sameAll(const std::vector<QVariant>& a, const std::vector<QVariant>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

int FieldValue::compare(const QVariant& a, const QVariant& b, FieldType type)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (type == FieldType::Integer || type == FieldType::AutoInc) {
        const qint64 x = a.toLongLong();
        const qint64 y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

QVariant FieldValue::normalise(const FieldDef& f, const QString& file, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (f.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
        bool ok = false;
        qint64 n = 0;
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            n = text.toLongLong(&ok);
        } else {
            n = value.toLongLong(&ok);
        }
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            throw StoreError(StoreError::Kind::Invalid,
                             QStringLiteral("field %1 of %2 takes a whole number from %3 to %4, not \"%5\"")
                                 .arg(f.name, file)
                                 .arg(std::numeric_limits<qint32>::min())
                                 .arg(std::numeric_limits<qint32>::max())
                                 .arg(value.toString()),
                             file);
        return QVariant::fromValue<qint64>(n);
    }
    case FieldType::Text:
    case FieldType::Memo: {
        const QString text = value.toString();
        if (text.isEmpty())
            return {};
        if (f.width > 0 && text.size() > f.width)
            throw StoreError(StoreError::Kind::Invalid,
                             QStringLiteral("field %1 of %2 holds at most %3 characters; \"%4\" has %5")
                                 .arg(f.name, file)
                                 .arg(f.width)
                                 .arg(text)
                                 .arg(text.size()),
                             file);
        return text;
    }
    case FieldType::Blob: {
        const QByteArray bytes = value.toByteArray();
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    case FieldType::Date: {
        QDate date;
        if (value.typeId() == QMetaType::QDate)
            date = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime().date();
        else if (value.toString().isEmpty())
            return {};
        else
            date = QDate::fromString(value.toString(), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            throw StoreError(StoreError::Kind::Invalid,
                             QStringLiteral("field %1 of %2 takes a date as YYYY-MM-DD, not \"%3\"")
                                 .arg(f.name, file, value.toString()),
                             file);
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    }
    case FieldType::Time: {
        QTime time;
        if (value.typeId() == QMetaType::QTime)
            time = value.toTime();
        else if (value.typeId() == QMetaType::QDateTime)
            time = value.toDateTime().time();
        else if (value.toString().isEmpty())
            return {};
        else
            time = QTime::fromString(value.toString(), QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            throw StoreError(StoreError::Kind::Invalid,
                             QStringLiteral("field %1 of %2 takes a time of day as HH:MM:SS, not \"%3\"")
                                 .arg(f.name, file, value.toString()),
                             file);
        return time.toString(QStringLiteral("HH:mm:ss"));
    }
    }
    return {};
}

} // namespace karolix
