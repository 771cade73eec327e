#include "store/TablePassword.h"

#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace karolix {

QString TablePassword::configFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/karolix/karolix.conf");
}

std::optional<QString> TablePassword::load()
{
    if (qEnvironmentVariableIsSet(EnvironmentVariable))
        return qEnvironmentVariable(EnvironmentVariable);

    const QString path = configFilePath();
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;

    // A password that others can read is no secret any more, and one that others can write is not ours.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (QFile::permissions(path) & others)
        throw StoreError(StoreError::Kind::Invalid,
                         QStringLiteral("the settings file %1 can be read or written by other users, so its table "
                                        "password is not used; make it private with: chmod 600 %1")
                             .arg(path),
                         path);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(StoreError::Kind::Io,
                         QStringLiteral("cannot read the settings file %1: %2").arg(path, file.errorString()), path);

    std::optional<QString> found;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed() == QLatin1String(ConfigKey))
            found = line.mid(eq + 1).trimmed();
    }
    return found;
}

} // namespace karolix
