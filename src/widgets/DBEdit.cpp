#include "DBEdit.h"

#include "store/Dataset.h"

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

// The formatter breaks a member initialised with two lambdas in odd places.
// clang-format off
DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent), m_link(this, [this] { return text(); }, [this](const QString& value) { setText(value); })
// clang-format on
{
    m_link.setPresent([this](const QString& value) { return m_upperCase ? value.toUpper() : value; });
    // Connected before anyone else can connect to changed(), so a typed change is written before the owner hears
    // of it.
    connect(this, &QLineEdit::textChanged, this, &DBEdit::onTextChanged);
}

void DBEdit::setDataField(Dataset* dataset, const QString& field)
{
    const int width = dataset != nullptr ? dataset->table().field(field).width : 0; // throws for an unknown field
    setMaxLength(width > 0 ? width : 32767);
    m_link.bind(dataset, field);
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
        m_link.showQuietly(text().toUpper()); // capitalising what is shown is no typed change
    } else {
        setValidator(nullptr);
        delete m_upperCaseValidator;
        m_upperCaseValidator = nullptr;
    }
}

bool DBEdit::writeField()
{
    return m_link.write(this);
}

void DBEdit::loadField()
{
    m_link.load();
}

void DBEdit::onTextChanged(const QString& text)
{
    if (!m_link.loading() && m_writesField && !isReadOnly()) {
        writeField();
    }
    emit changed(text);
}

} // namespace karolix
