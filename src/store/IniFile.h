#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace karolix {

// A settings file of the initialisation-file kind (Karo.ini, read by the desktop program and the command-line tool):
// "[Section]" lines, then "Key=Value" lines. Lines are kept byte for byte, so setting one key leaves every other
// section, key, comment and blank line as the file had it. Section and key names compare without regard to case,
// as Windows does.
class IniFile
{
public:
    explicit IniFile(QString path);

    // A missing file reads as empty and is no error. Returns false with a message naming the file otherwise.
    bool load(QString* error);
    // Written through a temporary file and renamed into place, so a failed write leaves the old file whole.
    bool save(QString* error) const;

    std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);

    const QString& path() const { return m_path; }

    // Karo.ini's "Lang" rule: the low 16 bits of a whole decimal number; anything else gives the fallback.
    static quint16 toLangCode(const std::optional<QString>& text, quint16 fallback);

private:
    QString m_path;
    std::vector<QByteArray> m_lines; // without line ends
    QByteArray m_eol = "\r\n";
    bool m_endsWithEol = true;
};

// The interface language stored in Karo.ini of a database directory (section "Options", key "Lang"), as the desktop
// program and the command-line tool both read it: LangCode::None when the file or the key is missing; nothing, with
// the error naming the file, when the file cannot be read.
std::optional<quint16> readStoredLanguage(const QString& dir, QString* error);
// Writes the language back, keeping whatever else the file holds now.
bool writeStoredLanguage(const QString& dir, quint16 code, QString* error);

} // namespace karolix
