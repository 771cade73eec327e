#include "store/DataModule.h"

#include "store/PasswordHash.h"
#include "store/ReferenceDump.h"

#include "store/TableFiles.h"
#include "store/TablePassword.h"
#include "store/TableSchema.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>

namespace karolix {

namespace {

// The tables that share the reference connection and feed the snapshot.
constexpr TableId ReferenceTables[] = {TableId::Manufacturers, TableId::Classes, TableId::Codes};

} // namespace

DataModule::DataModule(QObject* parent) : QObject(parent), m_programDir(QDir::currentPath())
{
    setObjectName(QStringLiteral("DataModule1"));
    for (int n = 1; n <= TableSchema::TableCount; ++n)
        m_tables[static_cast<size_t>(n - 1)] = new Dataset(TableSchema::table(n), this);

    for (int n = 1; n <= TableSchema::TableCount; ++n) {
        const TableDef& def = TableSchema::table(n);
        if (def.master)
            tableAt(n)->setMaster(tableAt(def.master), def.masterFields, def.detailFields);
    }

    table(TableId::Passwords)->setFilter([this](const Dataset::RecordView& record) {
        return Table16FilterRecord(record);
    });
    table(TableId::Manufacturers)->setBeforeDeleteHandler([this] { Table1BeforeDelete(); });
    table(TableId::Classes)->setBeforeDeleteHandler([this] { Table2BeforeDelete(); });
    for (TableId id : ReferenceTables)
        connect(table(id), &Dataset::modified, this, [this] { m_referenceDirty = true; });
}

DataModule::~DataModule()
{
    closeTables();
}

Dataset* DataModule::tableAt(int number) const
{
    if (number < 1 || number > TableSchema::TableCount)
        return nullptr;
    return m_tables[static_cast<size_t>(number - 1)];
}

Dataset* DataModule::table(const QString& component) const
{
    const TableDef* def = TableSchema::find(component);
    return def ? tableAt(def->number) : nullptr;
}

void DataModule::openTables(const std::function<int()>& waitLeft)
{
    // Steps 1-3: the directory and the password hold for every table opened below.
    const std::optional<QString> password = m_passwordGiven ? m_password : TablePassword::load();

    // Before any file: a rekey replaces them all, so it must not run while we have them open, and one that was
    // killed half-way is finished here first.
    m_directoryLock = DirectoryLock::acquire(m_programDir, DirectoryLock::Mode::Shared, waitLeft());

    // Step 4, masters before details. The reference files are checked together, as they share one connection.
    m_reference = TableFiles::openReference(m_programDir, password, waitLeft());
    for (TableId id : ReferenceTables) {
        table(id)->setConnection(m_reference.shared(), ReferenceConnection::qualifiedTable(tableNumber(id)));
        table(id)->open();
    }
    m_referenceDirty = true;
    for (int n = tableNumber(TableId::Input); n <= TableSchema::TableCount; ++n) {
        auto db = std::make_shared<Database>(TableFiles::openTable(m_programDir, n, password, waitLeft()));
        if (n == tableNumber(TableId::Journal))
            m_journal.emplace(db);
        tableAt(n)->setConnection(std::move(db), TableSchema::table(n).sqlTable);
        tableAt(n)->open();
    }
}

void DataModule::create()
{
    // A copy of the program that is still closing holds its files for a moment; each wait for it is bounded by
    // the busy timeout, and all of them together by StartWaitMs, so a start never hangs on a lock unseen.
    QElapsedTimer started;
    started.start();
    const auto waitLeft = [&] {
        return static_cast<int>(std::clamp<qint64>(StartWaitMs - started.elapsed(), 0, m_busyTimeoutMs));
    };
    openTables(waitLeft);
    if (m_windowHook)
        m_windowHook();
    m_journal->setRetryFor(waitLeft());
    m_journal->database().setBusyTimeout(waitLeft());
    appendJournal(JournalEntry::startMark(m_operatorPassword));
    // Started: from here on the run waits as long as any other program would.
    m_journal->setRetryFor(Journal::DefaultRetryForMs);
    for (int n = 1; n <= TableSchema::TableCount; ++n)
        tableAt(n)->database().setBusyTimeout(m_busyTimeoutMs);
    m_inputTracking = true;
    emit inputTrackingChanged(true);
}

void DataModule::appendJournal(const JournalEntry& entry)
{
    Dataset* journal = table(TableId::Journal);
    if (!m_journal || !journal->isActive()) {
        const QString& file = TableSchema::table(TableId::Journal).fileName;
        throw StoreError(StoreError::Kind::Usage,
                         QStringLiteral("the journal table %1 is not open; nothing more is journalled").arg(file),
                         file);
    }
    journal->appended(m_journal->append(entry));
}

void DataModule::journalLookup()
{
    Dataset* input = table(TableId::Input);
    QStringList cells;
    for (int k = 1; k <= 17; ++k)
        cells << input->asString(QStringLiteral("C%1").arg(k));
    appendJournal(JournalEntry::lookup(cells, m_operatorPassword));
}

void DataModule::destroy()
{
    try {
        appendJournal(JournalEntry::endMark(m_operatorPassword));
        for (TableId id :
             {TableId::Codes, TableId::Classes, TableId::Manufacturers, TableId::Input, TableId::Result, TableId::Pic1,
              TableId::Pic2, TableId::Pic3, TableId::Pic4, TableId::Pic5, TableId::Pic0, TableId::Pic6, TableId::Pic7})
            table(id)->refresh();
    } catch (...) {
        closeTables();
        throw;
    }
    closeTables();
}

void DataModule::closeTables()
{
    for (int n = TableSchema::TableCount; n >= 1; --n) {
        Dataset* t = tableAt(n);
        if (!t)
            continue;
        t->close();
        t->setConnection(nullptr, QString());
    }
    m_journal.reset();
    m_reference = ReferenceConnection();
    m_directoryLock.release();
}

bool DataModule::Table16FilterRecord(const Dataset::RecordView& record) const
{
    const QVariant password = record.value(QStringLiteral("Password"));
    if (password.isNull())
        return false;
    return PasswordHash::matches(m_operatorPassword, password.toString());
}

void DataModule::setPasswordsFiltered(bool on)
{
    table(TableId::Passwords)->setFiltered(on);
}

namespace {

// Deletes every record in the dataset's range, each through the dataset's own delete (so its own before-delete
// handler runs). Each pass must shrink the range; a delete that leaves the count unchanged would otherwise loop
// forever.
void removeAll(Dataset* dataset, const QString& what)
{
    while (dataset->recordCount() > 0) {
        const int before = dataset->recordCount();
        dataset->remove();
        if (dataset->recordCount() >= before)
            throw StoreError(StoreError::Kind::Damaged,
                             QStringLiteral("%1 could not be deleted from %2").arg(what, dataset->table().fileName),
                             dataset->table().fileName);
    }
}

} // namespace

void DataModule::Table1BeforeDelete()
{
    // Deleting a class runs Table2BeforeDelete, which takes the class's codes with it.
    removeAll(table(TableId::Classes), QStringLiteral("a class"));
}

void DataModule::Table2BeforeDelete()
{
    removeAll(table(TableId::Codes), QStringLiteral("a code"));
}

void DataModule::rebuildReferenceSet()
{
    ReferenceData data = ReferenceDump::read(m_reference);
    m_referenceSet = ReferenceSet::build(std::move(data.manufacturers), data.classes, std::move(data.codes));
    m_referenceDirty = false;
}

const ReferenceSet& DataModule::referenceSet()
{
    if (!m_reference.isOpen())
        return m_referenceSet;
    // Always ask, so the data_version seen is the newest and a later call does not report the same change twice.
    const bool elsewhere = m_reference.changedElsewhere();
    if (elsewhere) {
        // The datasets show the old rows; re-read them so positions taken from the new snapshot fit.
        for (TableId id : ReferenceTables)
            if (table(id)->isActive())
                table(id)->refresh();
    }
    if (elsewhere || m_referenceDirty)
        rebuildReferenceSet();
    return m_referenceSet;
}

void DataModule::positionReference(const WalkPosition& position)
{
    Dataset* firms = table(TableId::Manufacturers);
    Dataset* classes = table(TableId::Classes);
    Dataset* codes = table(TableId::Codes);
    const auto& manufacturers = m_referenceSet.manufacturers();
    if (position.manufacturer >= 0 && position.manufacturer < static_cast<int>(manufacturers.size())) {
        firms->locate(QStringLiteral("Kod"), manufacturers[static_cast<size_t>(position.manufacturer)].kod);
    } else {
        firms->last();
        return;
    }
    if (position.classIndex >= 0)
        classes->moveTo(position.classIndex);
    if (position.classIndex >= 0 && position.code >= 0)
        codes->moveTo(position.code);
}

} // namespace karolix
