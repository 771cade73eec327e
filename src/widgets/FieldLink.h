#pragma once

#include "store/Dataset.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;

namespace karolix {

// What the data-aware controls share: the bound field of a dataset, showing its value as the dataset moves or
// changes, and writing typed text into the dataset's edit buffer. The control supplies how to read and set the
// text it shows.
class FieldLink
{
public:
    using Reader = std::function<QString()>;
    using Writer = std::function<void(const QString&)>;

    // `context` owns the connections to the dataset (the control itself).
    FieldLink(QObject* context, Reader shown, Writer show);
    ~FieldLink();
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    // nullptr unbinds. Throws StoreError (Usage) for a field the table does not have.
    void bind(Dataset* dataset, const QString& field);
    Dataset* dataset() const { return m_dataset; }
    const QString& field() const { return m_field; }

    // Applied to the field's value before it is shown (a control that shows capitals).
    void setPresent(std::function<QString(const QString&)> present) { m_present = std::move(present); }

    // Shows the field's current value (empty when unbound or closed). Does nothing while our own write is under
    // way, and nothing when the value shown is already the same, which keeps the caret where the operator left it.
    void load();
    // Writes the shown text into the field now. A dataset that refuses it is reported through Messages, the
    // field's value is shown again and the result is false.
    bool write(QWidget* messageParent);
    // Sets what is shown without it counting as typed.
    void showQuietly(const QString& text);
    // True while the link itself is changing what is shown: the control's change is then no typing.
    bool loading() const { return m_loading; }

private:
    QString fieldText() const;
    void disconnectDataset();

    QObject* m_context;
    Reader m_shown;
    Writer m_show;
    std::function<QString(const QString&)> m_present;
    QPointer<Dataset> m_dataset;
    QString m_field;
    QMetaObject::Connection m_dataConnection;
    QMetaObject::Connection m_stateConnection;
    bool m_loading = false;
    bool m_writing = false;
};

} // namespace karolix
