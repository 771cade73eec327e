#include "widgets/FieldLink.h"

#include "store/StoreError.h"
#include "widgets/Messages.h"

#include <QObject>

namespace karolix {

FieldLink::FieldLink(QObject* context, Reader shown, Writer show)
    : m_context(context), m_shown(std::move(shown)), m_show(std::move(show))
{
}

FieldLink::~FieldLink()
{
    disconnectDataset();
}

void FieldLink::disconnectDataset()
{
    QObject::disconnect(m_dataConnection);
    QObject::disconnect(m_stateConnection);
}

void FieldLink::bind(Dataset* dataset, const QString& field)
{
    disconnectDataset();
    if (dataset != nullptr)
        dataset->table().field(field); // throws for an unknown field, before anything changes
    m_dataset = dataset;
    m_field = dataset != nullptr ? field : QString();
    if (dataset != nullptr) {
        m_dataConnection = QObject::connect(dataset, &Dataset::dataChanged, m_context, [this](const QString& changed) {
            if (changed.isEmpty() || changed == m_field)
                load();
        });
        m_stateConnection = QObject::connect(dataset, &Dataset::stateChanged, m_context, [this] { load(); });
    }
    load();
}

QString FieldLink::fieldText() const
{
    if (m_dataset == nullptr || !m_dataset->isActive())
        return {};
    const QString value = m_dataset->value(m_field).toString();
    return m_present ? m_present(value) : value;
}

void FieldLink::load()
{
    if (m_writing)
        return; // the dataset is taking our own text; what it announces meanwhile is not yet the new value
    const QString value = fieldText();
    if (value == m_shown())
        return;
    showQuietly(value);
}

void FieldLink::showQuietly(const QString& text)
{
    const bool loading = m_loading;
    m_loading = true;
    m_show(text);
    m_loading = loading;
}

bool FieldLink::write(QWidget* messageParent)
{
    if (m_dataset == nullptr || !m_dataset->isActive())
        return false;
    const bool writing = m_writing;
    m_writing = true;
    try {
        if (m_dataset->state() == Dataset::State::Browse)
            m_dataset->edit();
        m_dataset->setField(m_field, m_shown());
        m_writing = writing;
        return true;
    } catch (const StoreError& error) {
        m_writing = writing;
        Messages::error(messageParent, error.message());
        load();
        return false;
    }
}

} // namespace karolix
