#pragma once

#include "store/Dataset.h"

#include <QPlainTextEdit>
#include <QPointer>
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
    Dataset* dataset() const { return m_dataset; }
    const QString& dataField() const { return m_field; }

    void setWritesField(bool on) { m_writesField = on; }
    bool writesField() const { return m_writesField; }

    // As DBEdit::writeField and DBEdit::loadField.
    bool writeField();
    void loadField();

signals:
    void changed();

private:
    void onTextChanged();
    void onDataChanged(const QString& field);
    QString fieldText() const;

    QPointer<Dataset> m_dataset;
    QString m_field;
    bool m_writesField = true;
    bool m_loading = false;
    bool m_writing = false;
};

} // namespace karolix
