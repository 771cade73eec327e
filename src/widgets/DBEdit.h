#pragma once

#include "store/Dataset.h"
#include "widgets/FieldLink.h"

#include <QLineEdit>
#include <QString>

class QValidator;

namespace karolix {

// A single-line field bound to one field of a dataset: it shows the current record's value and follows every
// change of it. When editable, typed text goes into the dataset's edit buffer at once (edit, then set the field);
// posting is left to the owner. The field's declared width, when it has one, limits the length.
class DBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DBEdit(QWidget* parent = nullptr);

    // Binds the control to `field` of `dataset`; nullptr unbinds it, and it shows nothing. Throws StoreError
    // (Usage) for a field the table does not have.
    void setDataField(Dataset* dataset, const QString& field);
    Dataset* dataset() const { return m_link.dataset(); }
    const QString& dataField() const { return m_link.field(); }

    // Letters are shown and stored as capitals, whether typed, pasted or read from the field.
    void setUpperCase(bool on);
    bool upperCase() const { return m_upperCase; }

    // On (the default): typed text is written into the field as it changes. Off: the owner stores the text
    // itself, from changed() or through writeField().
    void setWritesField(bool on) { m_writesField = on; }
    bool writesField() const { return m_writesField; }

    // Writes the shown text into the field now. A dataset that refuses it (a storage error) is reported through
    // Messages, the field's value is shown again and the result is false.
    bool writeField();
    // Shows the field's current value (empty when unbound or closed).
    void loadField();

signals:
    // The shown text changed, typed or following the field. A typed change has been written into the field
    // (when the control writes it) before this is emitted.
    void changed(const QString& text);

private:
    void onTextChanged(const QString& text);

    FieldLink m_link;
    QValidator* m_upperCaseValidator = nullptr;
    bool m_upperCase = false;
    bool m_writesField = true;
};

} // namespace karolix
