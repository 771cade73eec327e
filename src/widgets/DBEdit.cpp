#include "DBEdit.h"

#include "store/Dataset.h"
#include "store/StoreError.h"
#include "widgets/Messages.h"

#include <QValidator>

namespace karolix {

namespace {

// Turns letters into capitals inside the line edit's own change, so a typed or pasted letter never shows in
// lower case and the change is announced once, already in capitals.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent)
{
    // Connected before anyone else can connect to changed(), so a typed change is written before the owner hears
    // of it.
    connect(this, &QLineEdit::textChanged, this, &DBEdit::onTextChanged);
}

void DBEdit::setDataField(Dataset* dataset, const QString& field)
{
    if (m_dataset != nullptr) {
        disconnect(m_dataset, nullptr, this, nullptr);
    }
    m_dataset = dataset;
    m_field = dataset != nullptr ? field : QString();
    int width = 0;
    if (dataset != nullptr) {
        width = dataset->table().field(field).width; // throws for an unknown field
        connect(dataset, &Dataset::dataChanged, this, &DBEdit::onDataChanged);
        connect(dataset, &Dataset::stateChanged, this, [this] { loadField(); });
    }
    setMaxLength(width > 0 ? width : 32767);
    loadField();
}

void DBEdit::setUpperCase(bool on)
{
    if (on == m_upperCase) {
        return;
    }
    m_upperCase = on;
    if (on) {
        m_upperCaseValidator = new UpperCaseValidator(this);
        setValidator(m_upperCaseValidator);
    } else {
        setValidator(nullptr);
        delete m_upperCaseValidator;
        m_upperCaseValidator = nullptr;
    }
    if (on) {
        const bool loading = m_loading;
        m_loading = true; // capitalising what is shown is no typed change
        setText(text().toUpper());
        m_loading = loading;
    }
}

QString DBEdit::fieldText() const
{
    if (m_dataset == nullptr || !m_dataset->isActive()) {
        return {};
    }
    const QString value = m_dataset->value(m_field).toString();
    return m_upperCase ? value.toUpper() : value;
}

void DBEdit::loadField()
{
    if (m_writing) {
        return; // the dataset is taking our own text; what it announces meanwhile is not yet the new value
    }
    const QString value = fieldText();
    if (value == text()) {
        return; // keeps the caret where the operator left it
    }
    const bool loading = m_loading;
    m_loading = true;
    setText(value);
    m_loading = loading;
}

bool DBEdit::writeField()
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
        m_dataset->setField(m_field, text());
        m_writing = writing;
        return true;
    } catch (const StoreError& error) {
        m_writing = writing;
        Messages::error(this, error.message());
        loadField();
        return false;
    }
}

void DBEdit::onTextChanged(const QString& text)
{
    if (!m_loading && m_writesField && !isReadOnly()) {
        writeField();
    }
    emit changed(text);
}

void DBEdit::onDataChanged(const QString& field)
{
    if (field.isEmpty() || field == m_field) {
        loadField();
    }
}

} // namespace karolix
