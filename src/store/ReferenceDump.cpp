#include "store/ReferenceDump.h"

#include "store/JsonText.h"
#include "store/OrderedWorkers.h"
#include "store/ReferenceConnection.h"
#include "store/StoreError.h"
#include "store/TableFiles.h"
#include "store/TableSchema.h"
#include "store/WholeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace karolix {

bool ReferenceData::operator==(const ReferenceData& other) const
{
    auto sameClass = [](const ReferenceSet::ClassRow& a, const ReferenceSet::ClassRow& b) {
        return a.kod == b.kod && a.mask == b.mask;
    };
    auto sameCode = [](const ReferenceSet::CodeRow& a, const ReferenceSet::CodeRow& b) {
        return a.kod == b.kod && a.mask == b.mask && a.main == b.main && a.memo == b.memo;
    };
    return manufacturers == other.manufacturers
           && std::equal(classes.begin(), classes.end(), other.classes.begin(), other.classes.end(), sameClass)
           && std::equal(codes.begin(), codes.end(), other.codes.begin(), other.codes.end(), sameCode)
           && withPictures == other.withPictures && pictures == other.pictures;
}

namespace {

[[noreturn]] void invalid(const QString& fileName, const QString& what)
{
    throw StoreError(StoreError::Kind::Invalid,
                     QStringLiteral("%1: %2. Correct the file and import it again; nothing was changed.")
                         .arg(fileName, what),
                     fileName);
}

constexpr qint32 MaxMask = (1 << 17) - 1;

class EntryReader
{
public:
    EntryReader(const QString& fileName, const QString& where, const QJsonValue& value)
        : m_fileName(fileName), m_where(where)
    {
        if (!value.isObject())
            fail(QStringLiteral("is not an object"));
        m_object = value.toObject();
    }

    [[noreturn]] void fail(const QString& what) const { invalid(m_fileName, m_where + QLatin1Char(' ') + what); }

    qint32 integer(const QString& key) const
    {
        const std::optional<qint32> v = optionalInteger(key, false);
        return *v;
    }

    std::optional<qint32> optionalInteger(const QString& key, bool nullable) const
    {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined())
            fail(QStringLiteral("has no \"%1\"").arg(key));
        if (v.isNull() && nullable)
            return std::nullopt;
        const double d = v.toDouble(0.5);
        // The range first: converting a double beyond the integer's range is undefined, and JSON numbers such as
        // 1e85 are.
        if (!v.isDouble() || d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max()
            || d != static_cast<double>(static_cast<qint32>(d)))
            fail(QStringLiteral("has a \"%1\" that is not a whole number%2")
                     .arg(key, nullable ? QStringLiteral(" or null") : QString()));
        return static_cast<qint32>(d);
    }

    QString text(const QString& key, int maxWidth) const
    {
        const QJsonValue v = m_object.value(key);
        if (!v.isString())
            fail(QStringLiteral("has no text \"%1\"").arg(key));
        const QString s = v.toString();
        if (maxWidth > 0 && s.size() > maxWidth)
            fail(QStringLiteral("has a \"%1\" longer than %2 characters").arg(key).arg(maxWidth));
        // The parser keeps a lone surrogate escape, but no file encoding can: it would be stored as '?' and the
        // dump would no longer export as it came in.
        for (qsizetype i = 0; i < s.size(); ++i) {
            const bool paired = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
            if (paired)
                ++i;
            else if (s[i].isSurrogate())
                fail(QStringLiteral("has a \"%1\" with a lone UTF-16 surrogate (\\u%2), which is no character")
                         .arg(key)
                         .arg(s[i].unicode(), 4, 16, QLatin1Char('0')));
        }
        return s;
    }

    std::optional<qint32> mask(const QString& key) const
    {
        const std::optional<qint32> m = optionalInteger(key, true);
        if (m && (*m < 0 || *m > MaxMask))
            fail(QStringLiteral("has a \"%1\" of %2; a class mask is null or 0 to %3, one bit for each of the 17 "
                                "VIN positions")
                     .arg(key)
                     .arg(*m)
                     .arg(MaxMask));
        return m;
    }

private:
    QString m_fileName;
    QString m_where;
    QJsonObject m_object;
};

// Picture table N by the section it holds: P<N> and Pic<N> are its fields.
const TableDef& pictureTable(int section)
{
    static constexpr TableId tables[] = {TableId::Pic0, TableId::Pic1, TableId::Pic2, TableId::Pic3, TableId::Pic4,
                                         TableId::Pic5, TableId::Pic6, TableId::Pic7, TableId::Pic8, TableId::Pic9};
    return TableSchema::table(tables[section]);
}

QString sectionName(int section)
{
    return QStringLiteral("Pic%1").arg(section);
}

// A listed file must be a plain name inside the picture folder: no absolute path, no step up, no folder below.
bool isPictureFolderName(const QString& file)
{
    const QString prefix = QLatin1String(ReferenceDump::PictureFolder) + QLatin1Char('/');
    if (!file.startsWith(prefix))
        return false;
    const QString name = file.mid(prefix.size());
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
}

QJsonArray arrayOf(const QJsonObject& root, const QString& key, const QString& fileName)
{
    const QJsonValue v = root.value(key);
    if (!v.isArray())
        invalid(fileName, QStringLiteral("has no array \"%1\"").arg(key));
    return v.toArray();
}

int widthOf(int table, const QString& field)
{
    return TableSchema::table(table).field(field).width;
}

QString maskText(const std::optional<qint32>& mask)
{
    return mask ? QString::number(*mask) : QStringLiteral("null");
}

void appendArray(QByteArray& out, const char* key, const QStringList& entries, bool last)
{
    out += "  \"";
    out += key;
    out += "\": [";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        out += entries[i].toUtf8();
    }
    out += entries.empty() ? "]" : "\n  ]";
    out += last ? "\n" : ",\n";
}

// The JSON parser takes raw control characters inside strings, which JSON forbids and an editor may have put there
// unseen; once parsed they cannot be told from escaped ones. Finds the first, named by the entry that holds it.
// The document has parsed already, so its strings and brackets are well formed and only the place is tracked.
std::optional<QString> rawControlCharacter(const QByteArray& json)
{
    QByteArray key; // the last string read at the root object's level: the key of the array being read
    QByteArray text;
    int depth = 0;
    qsizetype index = 0;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        if (inString) {
            if (c == '\\') {
                ++i; // the escaped byte (or the u of \uXXXX) is no control character
            } else if (c == '"') {
                inString = false;
                if (depth == 1)
                    key = text;
            } else if (c < 0x20) {
                const QString where = depth >= 2 ? QStringLiteral("%1[%2]").arg(QString::fromUtf8(key)).arg(index)
                                                 : QStringLiteral("the text at offset %1").arg(i);
                return QStringLiteral("%1 holds a raw control character (U+%2) in a string; write it as an escape "
                                      "such as \\u%2")
                    .arg(where)
                    .arg(c, 4, 16, QLatin1Char('0'));
            } else if (depth == 1) {
                text += static_cast<char>(c);
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            text.clear();
            break;
        case '{':
        case '[':
            if (++depth == 2)
                index = 0;
            break;
        case '}':
        case ']':
            --depth;
            break;
        case ',':
            if (depth == 2)
                ++index;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

ReferenceData ReferenceDump::parse(const QByteArray& json, const QString& fileName)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        invalid(fileName,
                QStringLiteral("is not valid JSON at offset %1 (%2)").arg(error.offset).arg(error.errorString()));
    if (!doc.isObject())
        invalid(fileName, QStringLiteral("is not a JSON object"));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(Format))
        invalid(fileName,
                QStringLiteral("is not a reference dump (\"format\" must be \"%1\")").arg(QLatin1String(Format)));
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    if (version < OldestVersion || version > Version)
        invalid(fileName, QStringLiteral("has a dump version this program does not read (expected %1 to %2)")
                              .arg(OldestVersion)
                              .arg(Version));
    if (const std::optional<QString> control = rawControlCharacter(json))
        invalid(fileName, *control);

    ReferenceData data;
    QSet<qint32> kods;
    const QJsonArray firms = arrayOf(root, QStringLiteral("manufacturers"), fileName);
    for (qsizetype i = 0; i < firms.size(); ++i) {
        const EntryReader entry(fileName, QStringLiteral("manufacturers[%1]").arg(i), firms[i]);
        const qint32 kod = entry.integer(QStringLiteral("kod"));
        if (kod <= 0)
            entry.fail(QStringLiteral("has kod %1; a manufacturer's kod is a positive number").arg(kod));
        if (kods.contains(kod))
            entry.fail(QStringLiteral("repeats kod %1").arg(kod));
        kods.insert(kod);
        data.manufacturers.emplace_back(kod, entry.text(QStringLiteral("firma"), widthOf(1, QStringLiteral("Firma"))));
    }

    const QJsonArray classes = arrayOf(root, QStringLiteral("classes"), fileName);
    for (qsizetype i = 0; i < classes.size(); ++i) {
        const EntryReader entry(fileName, QStringLiteral("classes[%1]").arg(i), classes[i]);
        ReferenceSet::ClassRow row;
        row.kod = entry.integer(QStringLiteral("kod"));
        if (!kods.contains(row.kod))
            entry.fail(QStringLiteral("names kod %1, which no manufacturer has").arg(row.kod));
        row.mask = entry.mask(QStringLiteral("class"));
        data.classes.push_back(row);
    }

    // Codes may legitimately outlive their class (a class whose mask was changed later), so they are not
    // required to name an existing class.
    const QJsonArray codes = arrayOf(root, QStringLiteral("codes"), fileName);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const EntryReader entry(fileName, QStringLiteral("codes[%1]").arg(i), codes[i]);
        ReferenceSet::CodeRow row;
        row.kod = entry.integer(QStringLiteral("kod"));
        // A code of no manufacturer would never be shown, and no cascade delete would ever remove it.
        if (!kods.contains(row.kod))
            entry.fail(QStringLiteral("names kod %1, which no manufacturer has").arg(row.kod));
        row.mask = entry.mask(QStringLiteral("class"));
        row.main = entry.text(QStringLiteral("main"), widthOf(3, QStringLiteral("Main")));
        row.memo = entry.text(QStringLiteral("memo"), 0);
        data.codes.push_back(row);
    }

    if (version < 2)
        return data;
    data.withPictures = true;
    const QJsonArray pictures = arrayOf(root, QStringLiteral("pictures"), fileName);
    std::map<std::pair<int, qint32>, qsizetype> numbers; // (section, number) -> entry
    std::map<QString, qsizetype> files; // case folded: the dump may be unpacked where case does not count
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const EntryReader entry(fileName, QStringLiteral("pictures[%1]").arg(i), pictures[i]);
        DumpPicture picture;
        const QString table = entry.text(QStringLiteral("table"), 0);
        picture.section = -1;
        for (int n = 0; n <= 9; ++n)
            if (table == sectionName(n))
                picture.section = n;
        if (picture.section < 0)
            entry.fail(
                QStringLiteral("names the table %1, which is no picture table (Pic0 to Pic9)").arg(jsonString(table)));
        picture.number = entry.integer(QStringLiteral("number"));
        picture.file = entry.text(QStringLiteral("file"), 0);
        if (!isPictureFolderName(picture.file))
            entry.fail(QStringLiteral("names the file %1, which is not a file name inside the folder %2/")
                           .arg(jsonString(picture.file), QLatin1String(PictureFolder)));
        const auto [number, newNumber] = numbers.emplace(std::pair(picture.section, picture.number), i);
        if (!newNumber)
            entry.fail(QStringLiteral("repeats %1 number %2 of pictures[%3]")
                           .arg(table)
                           .arg(picture.number)
                           .arg(number->second));
        const auto [file, newFile] = files.emplace(picture.file.toCaseFolded(), i);
        if (!newFile)
            entry.fail(
                QStringLiteral("repeats the file %1 of pictures[%2]").arg(jsonString(picture.file)).arg(file->second));
        data.pictures.push_back(picture);
    }
    return data;
}

void ReferenceDump::readPictureFiles(ReferenceData& data, const QString& dumpDir, const QString& fileName)
{
    if (data.pictures.empty())
        return;
    const QDir dir(dumpDir);
    // The folder itself may be a link (a dump unpacked elsewhere); what its files lead to must stay inside it.
    const QString folder = QFileInfo(dir.filePath(QLatin1String(PictureFolder))).canonicalFilePath();
    qint64 total = 0;
    for (std::size_t i = 0; i < data.pictures.size(); ++i) {
        DumpPicture& picture = data.pictures[i];
        auto fail = [&](const QString& what) {
            invalid(fileName, QStringLiteral("pictures[%1] lists %2, which %3").arg(i).arg(picture.file, what));
        };
        const QString path = dir.filePath(picture.file);
        const QFileInfo info(path);
        if (!info.exists())
            fail(QStringLiteral("is missing"));
        const QString target = info.canonicalFilePath();
        if (folder.isEmpty() || !target.startsWith(folder + QLatin1Char('/')))
            fail(QStringLiteral("leads out of the folder %1/").arg(QLatin1String(PictureFolder)));
        if (!info.isFile())
            fail(QStringLiteral("is not a regular file"));
        if (info.size() > MaxPictureSize)
            fail(QStringLiteral("has %1 bytes; a picture file is at most %2 bytes")
                     .arg(info.size())
                     .arg(MaxPictureSize));
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot be read: %1").arg(in.errorString()));
        // The file may have grown since it was measured.
        picture.bytes = in.read(MaxPictureSize + 1);
        if (picture.bytes.size() > MaxPictureSize)
            fail(QStringLiteral("grew past %1 bytes while it was read").arg(MaxPictureSize));
        total += picture.bytes.size();
        if (total > MaxFileSize)
            fail(QStringLiteral("brings the pictures together past 1 GiB (%1 bytes)").arg(MaxFileSize));
    }
}

QString ReferenceDump::pictureFileName(int section, qint32 number, const QString& extension)
{
    return QStringLiteral("%1/%2-%3.%4")
        .arg(QLatin1String(PictureFolder), sectionName(section))
        .arg(number)
        .arg(extension);
}

QByteArray ReferenceDump::toJson(const ReferenceData& data)
{
    QStringList firms;
    for (const auto& [kod, firma] : data.manufacturers)
        firms << QStringLiteral("{\"kod\": %1, \"firma\": %2}").arg(kod).arg(jsonString(firma));
    QStringList classes;
    for (const auto& c : data.classes)
        classes << QStringLiteral("{\"kod\": %1, \"class\": %2}").arg(c.kod).arg(maskText(c.mask));
    QStringList codes;
    for (const auto& c : data.codes)
        codes << QStringLiteral("{\"kod\": %1, \"class\": %2, \"main\": %3, \"memo\": %4}")
                     .arg(c.kod)
                     .arg(maskText(c.mask), jsonString(c.main), jsonString(c.memo));

    QStringList pictures;
    for (const DumpPicture& p : data.pictures)
        pictures << QStringLiteral("{\"table\": \"%1\", \"number\": %2, \"file\": %3}")
                        .arg(sectionName(p.section))
                        .arg(p.number)
                        .arg(jsonString(p.file));

    // Data that does not carry the picture tables is written as the version that has none, so that importing it
    // leaves an operator's pictures alone.
    QByteArray out = "{\n  \"format\": \"";
    out += Format;
    out += "\",\n  \"version\": " + QByteArray::number(data.withPictures ? Version : OldestVersion) + ",\n";
    appendArray(out, "manufacturers", firms, false);
    appendArray(out, "classes", classes, false);
    appendArray(out, "codes", codes, !data.withPictures);
    if (data.withPictures)
        appendArray(out, "pictures", pictures, true);
    out += "}\n";
    return out;
}

namespace {

std::optional<qint32> classMask(Statement& s, int column)
{
    if (s.isNull(column))
        return std::nullopt;
    return s.integer(column);
}

void readManufacturers(Database& db, const QString& table, ReferenceData& data)
{
    Statement firms(db, QStringLiteral("SELECT Kod, Firma FROM %1 ORDER BY Kod").arg(table));
    while (firms.step())
        data.manufacturers.emplace_back(firms.integer(0), firms.text(1));
}

void readClasses(Database& db, const QString& table, ReferenceData& data)
{
    Statement classes(db, QStringLiteral("SELECT Kod, Class FROM %1 ORDER BY Kod, Class, rowid").arg(table));
    while (classes.step())
        data.classes.push_back({classes.integer(0), classMask(classes, 1)});
}

// A code as read, before the codes are put in order.
struct StoredCode
{
    bool blankKod;
    ReferenceSet::CodeRow row;
};

// The codes whose rowid lies in [range->first, range->second] (all of them without a range), in rowid order.
std::vector<StoredCode> readCodeRows(Database& db, const QString& table,
                                     std::optional<std::pair<qint64, qint64>> range = std::nullopt)
{
    // Read in the order stored and sorted by the caller as "ORDER BY Kod, Class, rowid" would (a blank Kod or Class
    // before every number): through the (Kod, Class) index every record costs a search of the table, and a large
    // encrypted file, whose pages do not all stay in the page cache, is decrypted again and again.
    Statement codes(db, QStringLiteral("SELECT Kod, Class, Main, Memo FROM %1%2 ORDER BY rowid")
                            .arg(table, range ? QStringLiteral(" WHERE rowid BETWEEN ? AND ?") : QString()));
    if (range)
        codes.bind(1, range->first).bind(2, range->second);
    // Rows as read, their texts still UTF-8 in one buffer. Turning them into strings is nearly half the work of
    // reading a large codes file: it is done on a thread of its own, a block behind the reading.
    struct Block
    {
        struct Row
        {
            bool blankKod = false;
            qint32 kod = 0;
            std::optional<qint32> mask;
            qsizetype mainAt = -1; // into `bytes`; -1: NULL
            qsizetype mainSize = 0;
            qsizetype memoAt = -1;
            qsizetype memoSize = 0;
        };
        std::vector<Row> rows;
        QByteArray bytes;
        std::vector<StoredCode> stored;
    };
    constexpr size_t rowsPerBlock = 1024;
    OrderedWorkers<Block> converting(1, 4, [](Block& block) {
        auto text = [&block](qsizetype at, qsizetype size) {
            return at < 0 ? QString() : QString::fromUtf8(block.bytes.constData() + at, size);
        };
        block.stored.reserve(block.rows.size());
        for (const Block::Row& r : block.rows)
            block.stored.push_back(
                {r.blankKod, {r.kod, r.mask, text(r.mainAt, r.mainSize), text(r.memoAt, r.memoSize)}});
    });
    std::vector<StoredCode> stored;
    auto takeOldest = [&] {
        std::unique_ptr<Block> done = converting.takeOldest();
        std::move(done->stored.begin(), done->stored.end(), std::back_inserter(stored));
    };
    auto handOn = [&](std::unique_ptr<Block> block) {
        while (converting.full())
            takeOldest();
        converting.give(std::move(block));
    };

    auto newBlock = [] {
        auto made = std::make_unique<Block>();
        made->rows.reserve(rowsPerBlock);
        made->bytes.reserve(qsizetype(rowsPerBlock) * 96);
        return made;
    };
    std::unique_ptr<Block> block = newBlock();
    auto keep = [&block](QByteArrayView text, qsizetype& at, qsizetype& size) {
        if (text.isNull())
            return;
        at = block->bytes.size();
        size = text.size();
        block->bytes.append(text);
    };
    while (codes.step()) {
        Block::Row row{codes.isNull(0), codes.integer(0), classMask(codes, 1)};
        keep(codes.utf8(2), row.mainAt, row.mainSize);
        keep(codes.utf8(3), row.memoAt, row.memoSize);
        block->rows.push_back(row);
        if (block->rows.size() == rowsPerBlock) {
            handOn(std::move(block));
            block = newBlock();
        }
    }
    if (!block->rows.empty())
        handOn(std::move(block));
    while (!converting.empty())
        takeOldest();
    return stored;
}

// Rows a codes table must hold before it is worth reading in two halves side by side.
constexpr qint64 kCodesReadInHalvesFrom = 8192;

// The codes of a table, in (Kod, Class, rowid) order. With `openAnother`, a large table is read in two halves by
// rowid, the second through another connection to the same file on a thread of its own: stepping through the rows
// is the longest part of a start on a large set, and one core did it while the other mostly waited.
void readCodes(Database& db, const QString& table, ReferenceData& data,
               const std::function<Database()>& openAnother = {})
{
    std::vector<StoredCode> stored;
    std::optional<Database> other;
    if (openAnother) {
        // Both connections read one state of the file: this one holds its read lock from here to the end, and
        // the other takes its own before this one lets go, so no write can be committed in between.
        db.exec(QStringLiteral("BEGIN"));
        // Each bound a query of its own: SQLite finds a lone min() or max() at one end of the table, but reads the
        // whole table for both in one query.
        Statement bounds(db,
                         QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(table));
        const bool any = bounds.step() && !bounds.isNull(0);
        const qint64 first = any ? bounds.int64(0) : 0;
        const qint64 last = any ? bounds.int64(1) : 0;
        bounds.reset();
        if (any && last - first >= kCodesReadInHalvesFrom) {
            try {
                other = openAnother();
                // Never waits: a writer about to commit holds new readers off until this connection lets go, and
                // this one would wait for that.
                other->setBusyTimeout(0);
                other->exec(QStringLiteral("BEGIN"));
                Statement probe(*other, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table));
                probe.step();
            } catch (const StoreError&) {
                // No second reader now (a writer about to commit, no file handle left): this one reads it all.
                other.reset();
            }
        }
        if (other) {
            const qint64 middle = first + (last - first) / 2;
            std::future<std::vector<StoredCode>> upper = std::async(std::launch::async, [&] {
                return readCodeRows(*other, table, std::pair(middle + 1, last));
            });
            stored = readCodeRows(db, table, std::pair(first, middle));
            std::vector<StoredCode> rest = upper.get();
            stored.insert(stored.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
            other->exec(QStringLiteral("COMMIT"));
        }
    }
    if (!other)
        stored = readCodeRows(db, table);
    if (openAnother)
        db.exec(QStringLiteral("COMMIT"));

    const auto before = [](const StoredCode& x, const StoredCode& y) {
        if (x.blankKod != y.blankKod)
            return x.blankKod;
        if (x.row.kod != y.row.kod)
            return x.row.kod < y.row.kod;
        return x.row.mask < y.row.mask; // std::nullopt is less than any value
    };
    // Codes are mostly stored in that order already (an import keeps the order of an export): looking costs a
    // fraction of merging them all again.
    if (!std::is_sorted(stored.begin(), stored.end(), before))
        std::stable_sort(stored.begin(), stored.end(), before);
    data.codes.reserve(data.codes.size() + stored.size());
    for (StoredCode& code : stored)
        data.codes.push_back(std::move(code.row));
}

} // namespace

ReferenceData ReferenceDump::read(ReferenceConnection& connection)
{
    Database& db = connection.database();
    ReferenceData data;
    readManufacturers(db, ReferenceConnection::manufacturersTable(), data);
    readClasses(db, ReferenceConnection::classesTable(), data);
    readCodes(db, ReferenceConnection::codesTable(), data);
    return data;
}

ReferenceData ReferenceDump::readEachFile(const QString& dir, const std::optional<QString>& password)
{
    using Reader = std::function<void(Database&, const QString&, ReferenceData&)>;
    const std::array<Reader, 3> readers = {readManufacturers, readClasses,
                                           [&](Database& db, const QString& table, ReferenceData& data) {
                                               readCodes(db, table, data,
                                                         [&] { return TableFiles::openTable(dir, 3, password); });
                                           }};
    // A missing file is told before anything is opened, as TableFiles::openReference tells it.
    for (int n = 1; n <= 3; ++n) {
        if (!QFileInfo::exists(TableFiles::filePath(dir, n)))
            TableFiles::openTable(dir, n, password);
    }
    std::array<ReferenceData, 3> parts;
    std::array<std::future<void>, 3> done;
    for (int n = 1; n <= 3; ++n) {
        done[size_t(n - 1)] = std::async(std::launch::async, [&, n] {
            Database db = TableFiles::openTable(dir, n, password);
            readers[size_t(n - 1)](db, QStringLiteral("main.") + TableSchema::table(n).sqlTable, parts[size_t(n - 1)]);
        });
    }
    for (std::future<void>& file : done)
        file.wait();
    for (std::future<void>& file : done)
        file.get(); // the first file's error is the one told, as when they are opened in turn
    ReferenceData data;
    data.manufacturers = std::move(parts[0].manufacturers);
    data.classes = std::move(parts[1].classes);
    data.codes = std::move(parts[2].codes);
    return data;
}

void ReferenceDump::replace(ReferenceConnection& connection, const ReferenceData& data)
{
    Database& db = connection.database();
    WriteTransaction transaction(db);
    for (int table = 3; table >= 1; --table)
        Statement(db, QStringLiteral("DELETE FROM %1").arg(ReferenceConnection::qualifiedTable(table))).run();

    Statement firm(db, QStringLiteral("INSERT INTO %1 (Kod, Firma) VALUES (?, ?)")
                           .arg(ReferenceConnection::manufacturersTable()));
    for (const auto& [kod, firma] : data.manufacturers) {
        firm.reset();
        firm.bind(1, kod).bind(2, firma).run();
    }
    Statement cls(db,
                  QStringLiteral("INSERT INTO %1 (Kod, Class) VALUES (?, ?)").arg(ReferenceConnection::classesTable()));
    for (const auto& c : data.classes) {
        cls.reset();
        cls.bind(1, c.kod);
        if (c.mask)
            cls.bind(2, *c.mask);
        else
            cls.bindNull(2);
        cls.run();
    }
    Statement code(db, QStringLiteral("INSERT INTO %1 (Kod, Class, Main, Memo) VALUES (?, ?, ?, ?)")
                           .arg(ReferenceConnection::codesTable()));
    for (const auto& c : data.codes) {
        code.reset();
        code.bind(1, c.kod);
        if (c.mask)
            code.bind(2, *c.mask);
        else
            code.bindNull(2);
        code.bind(3, c.main).bind(4, c.memo).run();
    }
    transaction.commit();
}

ReferenceData ReferenceDump::load(const QString& path)
{
    const QFileInfo info(path);
    const QString file = info.isDir() ? QDir(path).filePath(QLatin1String(FileName)) : path;
    QFile in(file);
    if (!in.exists())
        throw StoreError(StoreError::Kind::Missing,
                         QStringLiteral("no reference dump at %1 (give a directory holding %2, or a .json file)")
                             .arg(file, QLatin1String(FileName)),
                         file);
    // A device or a pipe may never end (/dev/zero), and a huge file would be read whole into memory before the
    // parser saw its first byte.
    const QFileInfo found(file);
    if (!found.isFile())
        throw StoreError(StoreError::Kind::Invalid,
                         QStringLiteral("%1 is not a regular file; give a directory holding %2, or a .json file")
                             .arg(file, QLatin1String(FileName)),
                         file);
    if (found.size() > MaxFileSize)
        throw StoreError(StoreError::Kind::Invalid,
                         QStringLiteral("%1 has %2 bytes; a reference dump is at most 1 GiB (%3 bytes), check that "
                                        "this is the right file")
                             .arg(file)
                             .arg(found.size())
                             .arg(MaxFileSize),
                         file);
    if (!in.open(QIODevice::ReadOnly))
        throw StoreError(StoreError::Kind::Io, QStringLiteral("cannot read %1: %2").arg(file, in.errorString()), file);
    // The file may have grown since it was measured.
    const QByteArray json = in.read(MaxFileSize + 1);
    if (json.size() > MaxFileSize)
        throw StoreError(StoreError::Kind::Invalid,
                         QStringLiteral("%1 grew past 1 GiB while it was read; import it when it is complete")
                             .arg(file),
                         file);
    ReferenceData data = parse(json, file);
    readPictureFiles(data, QFileInfo(file).absolutePath(), file);
    return data;
}

std::vector<DumpPicture> ReferenceDump::readPictures(const QString& dir, const std::optional<QString>& password,
                                                     int* skipped)
{
    std::vector<DumpPicture> pictures;
    int left = 0;
    for (int section = 0; section <= 9; ++section) {
        const TableDef& table = pictureTable(section);
        Database db = TableFiles::openTable(dir, table.number, password);
        // Only our own constant names reach this text.
        Statement rows(db,
                       QStringLiteral("SELECT P%1, Pic%1 FROM %2 ORDER BY P%1, rid").arg(section).arg(table.sqlTable));
        std::optional<qint64> previous;
        while (rows.step()) {
            const std::optional<qint64> number = rows.optionalInt(0);
            if (!number || number == previous || *number < std::numeric_limits<qint32>::min()
                || *number > std::numeric_limits<qint32>::max()) {
                ++left;
                continue;
            }
            previous = number;
            pictures.push_back({section, static_cast<qint32>(*number), QString(), rows.blob(1)});
        }
    }
    if (skipped)
        *skipped = left;
    return pictures;
}

void ReferenceDump::replacePictures(const QString& dir, const std::optional<QString>& password,
                                    const std::vector<DumpPicture>& pictures)
{
    // All ten are opened and written before the first commits, so a refused file or a full disk leaves every
    // table as it was.
    std::vector<Database> tables;
    tables.reserve(10);
    std::vector<std::unique_ptr<WriteTransaction>> writes;
    for (int section = 0; section <= 9; ++section) {
        const TableDef& table = pictureTable(section);
        Database& db = tables.emplace_back(TableFiles::openTable(dir, table.number, password));
        writes.push_back(std::make_unique<WriteTransaction>(db));
        Statement(db, QStringLiteral("DELETE FROM %1").arg(table.sqlTable)).run();
        Statement insert(db,
                         QStringLiteral("INSERT INTO %1 (P%2, Pic%2) VALUES (?, ?)").arg(table.sqlTable).arg(section));
        for (const DumpPicture& p : pictures) {
            if (p.section != section)
                continue;
            insert.reset();
            insert.bind(1, p.number).bind(2, p.bytes).run();
        }
    }
    for (auto& write : writes)
        write->commit();
}

void ReferenceDump::replaceAll(const QString& dir, const std::optional<QString>& password, const ReferenceData& data)
{
    ReferenceConnection connection = TableFiles::openReference(dir, password);
    // replace() nests inside as a savepoint, so the reference tables commit only after the pictures have.
    WriteTransaction whole(connection.database());
    replace(connection, data);
    if (data.withPictures)
        replacePictures(dir, password, data.pictures);
    whole.commit();
}

void ReferenceDump::save(const QString& dir, const ReferenceData& data, const PictureExtension& extension)
{
    if (!QDir().mkpath(dir))
        throw StoreError(StoreError::Kind::Io, QStringLiteral("cannot create the directory %1").arg(dir), dir);
    const QDir out(dir);
    ReferenceData named = data;
    if (!named.pictures.empty()) {
        if (!extension)
            throw StoreError(StoreError::Kind::Usage,
                             QStringLiteral("pictures to save, but no way to name their files"));
        if (!out.mkpath(QLatin1String(PictureFolder)))
            throw StoreError(StoreError::Kind::Io,
                             QStringLiteral("cannot create the directory %1")
                                 .arg(out.filePath(QLatin1String(PictureFolder))),
                             dir);
    }
    for (DumpPicture& p : named.pictures) {
        p.file = pictureFileName(p.section, p.number, extension(p.section, p.bytes));
        WholeWrite::save(out.filePath(p.file), p.bytes);
    }
    // Last, so that a dump whose listing is in place has every file it lists.
    WholeWrite::save(out.filePath(QLatin1String(FileName)), toJson(named));
}

} // namespace karolix
