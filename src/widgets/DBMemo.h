#pragma once

#include "store/Dataset.h"
#include "widgets/FieldLink.h"

#include <QPlainTextEdit>
#include <QString>

namespace karolix {

// A multi-line field bound to one memo field of a dataset; the memo's lines are joined by '\n'. It follows the
// field as DBEdit does and, when editable, writes typed text into the dataset's edit buffer (posting is the
// owner's).
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DBMemo(QWidget* parent = nullptr);

    // nullptr unbinds. Throws StoreError (Usage) for a field the table does not have.
    void setDataField(Dataset* dataset, const QString& field);
    Dataset* dataset() const { return m_link.dataset(); }
    const QString& dataField() const { return m_link.field(); }

    void setWritesField(bool on) { m_writesField = on; }
    bool writesField() const { return m_writesField; }

    // As DBEdit::writeField and DBEdit::loadField.
    bool writeField();
    void loadField();

signals:
    void changed();

private:
    void onTextChanged();

    FieldLink m_link;
    bool m_writesField = true;
};

} // namespace karolix
