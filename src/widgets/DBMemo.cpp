#include "DBMemo.h"

#include "store/Dataset.h"
#include "store/StoreError.h"
#include "widgets/Messages.h"

namespace karolix {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
}

void DBMemo::setDataField(Dataset* dataset, const QString& field)
{
    if (m_dataset != nullptr) {
        disconnect(m_dataset, nullptr, this, nullptr);
    }
    m_dataset = dataset;
    m_field = dataset != nullptr ? field : QString();
    if (dataset != nullptr) {
        dataset->table().field(field); // throws for an unknown field
        connect(dataset, &Dataset::dataChanged, this, &DBMemo::onDataChanged);
        connect(dataset, &Dataset::stateChanged, this, [this] { loadField(); });
    }
    loadField();
}

QString DBMemo::fieldText() const
{
    if (m_dataset == nullptr || !m_dataset->isActive()) {
        return {};
    }
    return m_dataset->value(m_field).toString();
}

void DBMemo::loadField()
{
    if (m_writing) {
        return; // the dataset is taking our own text; what it announces meanwhile is not yet the new value
    }
    const QString value = fieldText();
    if (value == toPlainText()) {
        return;
    }
    const bool loading = m_loading;
    m_loading = true;
    setPlainText(value);
    m_loading = loading;
}

bool DBMemo::writeField()
{
    if (m_dataset == nullptr || !m_dataset->isActive()) {
        return false;
    }
    const bool writing = m_writing;
    m_writing = true;
    try {
        if (m_dataset->state() == Dataset::State::Browse) {
            m_dataset->edit();
        }
        m_dataset->setField(m_field, toPlainText());
        m_writing = writing;
        return true;
    } catch (const StoreError& error) {
        m_writing = writing;
        Messages::error(this, error.message());
        loadField();
        return false;
    }
}

void DBMemo::onTextChanged()
{
    if (!m_loading && m_writesField && !isReadOnly()) {
        writeField();
    }
    emit changed();
}

void DBMemo::onDataChanged(const QString& field)
{
    if (field.isEmpty() || field == m_field) {
        loadField();
    }
}

} // namespace karolix
