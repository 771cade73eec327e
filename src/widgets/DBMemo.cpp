#include "DBMemo.h"

#include "store/Dataset.h"

namespace karolix {

// The formatter breaks a member initialised with two lambdas in odd places.
// clang-format off
DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent),
      m_link(this, [this] { return toPlainText(); }, [this](const QString& value) { setPlainText(value); })
// clang-format on
{
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
}

void DBMemo::setDataField(Dataset* dataset, const QString& field)
{
    m_link.bind(dataset, field);
}

bool DBMemo::writeField()
{
    return m_link.write(this);
}

void DBMemo::loadField()
{
    m_link.load();
}

void DBMemo::onTextChanged()
{
    if (!m_link.loading() && m_writesField && !isReadOnly()) {
        writeField();
    }
    emit changed();
}

} // namespace karolix
