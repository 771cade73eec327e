#include "store/IniFile.h"

#include "engine/LangCode.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace karolix {

namespace {

// "[Name]" with optional blanks; returns the name or nothing.
std::optional<QByteArray> sectionName(const QByteArray& line)
{
    QByteArray t = line.trimmed();
    if (t.size() >= 2 && t.startsWith('[')) {
        int close = t.indexOf(']');
        if (close > 0)
            return t.mid(1, close - 1).trimmed();
    }
    return std::nullopt;
}

// "Key=Value"; comments (';') and lines without '=' are no entries.
std::optional<std::pair<QByteArray, QByteArray>> entry(const QByteArray& line)
{
    QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
        return std::nullopt;
    int eq = t.indexOf('=');
    if (eq <= 0)
        return std::nullopt;
    return std::make_pair(t.left(eq).trimmed(), t.mid(eq + 1).trimmed());
}

bool sameName(const QByteArray& a, const QString& b)
{
    return QString::fromUtf8(a).compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::load(QString* error)
{
    m_lines.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read the settings file %1: %2.").arg(m_path, file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    m_eol = data.contains("\r\n") || !data.contains('\n') ? QByteArray("\r\n") : QByteArray("\n");
    m_endsWithEol = data.isEmpty() || data.endsWith('\n');
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.push_back(line);
    }
    // split() leaves one empty piece after a final line end; it is no line of the file.
    if (m_endsWithEol && !m_lines.empty() && m_lines.back().isEmpty())
        m_lines.pop_back();
    return true;
}

bool IniFile::save(QString* error) const
{
    QByteArray data;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        data += m_lines[i];
        if (i + 1 < m_lines.size() || m_endsWithEol)
            data += m_eol;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write the settings file %1: %2. Check that the folder is writable.")
                         .arg(m_path, file.errorString());
        return false;
    }
    return true;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    bool inSection = false;
    for (const QByteArray& line : m_lines) {
        if (auto name = sectionName(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        if (auto e = entry(line); e && sameName(e->first, key))
            return QString::fromUtf8(e->second);
    }
    return std::nullopt;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QByteArray newLine = key.toUtf8() + '=' + value.toUtf8();
    bool inSection = false;
    std::optional<size_t> sectionEnd; // insertion place after the last entry of the first matching section
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (auto name = sectionName(m_lines[i])) {
            inSection = sameName(*name, section);
            if (inSection && !sectionEnd)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (auto e = entry(m_lines[i])) {
            if (sameName(e->first, key)) {
                m_lines[i] = newLine;
                return;
            }
            if (sectionEnd && *sectionEnd <= i)
                sectionEnd = i + 1;
        }
    }
    if (sectionEnd) {
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), newLine);
        return;
    }
    if (!m_lines.empty() && !m_lines.back().trimmed().isEmpty())
        m_lines.push_back(QByteArray());
    m_lines.push_back('[' + section.toUtf8() + ']');
    m_lines.push_back(newLine);
    m_endsWithEol = true;
}

quint16 IniFile::toLangCode(const std::optional<QString>& text, quint16 fallback)
{
    if (!text)
        return fallback;
    const QString t = text->trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        return fallback;
    quint32 low = 0; // the number modulo 2^16, whatever its length
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return fallback;
        low = (low * 10 + static_cast<quint32>(t[i].unicode() - u'0')) & 0xFFFFu;
    }
    if (negative)
        low = (0x10000u - low) & 0xFFFFu;
    return static_cast<quint16>(low);
}

namespace {

IniFile settingsFile(const QString& dir)
{
    return IniFile(QDir(dir).filePath(QStringLiteral("Karo.ini")));
}

const QString OptionsSection = QStringLiteral("Options");
const QString LangKey = QStringLiteral("Lang");

} // namespace

std::optional<quint16> readStoredLanguage(const QString& dir, QString* error)
{
    IniFile ini = settingsFile(dir);
    if (!ini.load(error))
        return std::nullopt;
    return IniFile::toLangCode(ini.value(OptionsSection, LangKey), LangCode::None);
}

bool writeStoredLanguage(const QString& dir, quint16 code, QString* error)
{
    // Re-read first: whatever else the file holds now is kept as it is.
    IniFile ini = settingsFile(dir);
    if (!ini.load(error))
        return false;
    ini.setValue(OptionsSection, LangKey, QString::number(code));
    return ini.save(error);
}

} // namespace karolix
