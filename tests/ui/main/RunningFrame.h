#pragma once

#include "store/TableSchema.h"
#include "support/CurrentDir.h"
#include "support/TempDatabase.h"
#include "ui/main/Frame.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace karolix {
class Dataset;
class MainWindow;
} // namespace karolix

namespace karolix::test {

// A started program in a test directory, its main window shown and active with the focus in the first cell.
class RunningFrame
{
public:
    explicit RunningFrame(int content = TempDatabase::Everything);
    ~RunningFrame();

    Frame& frame() { return *m_frame; }
    MainWindow& window();
    Dataset& table(TableId id);
    const TempDatabase& dir() const { return m_dir; }

    // The input record: 17 characters, '_' for an empty cell.
    void setCells(const QString& cells);
    QString cellsShown();  // what DBEdit1 .. DBEdit17 show, '_' for empty
    QString cellsStored(); // the input table's file, read afresh
    int focusedCell();     // 0..16, or -1 when no cell has the focus

    // One key press and release at the focused widget, with the text X11 gives that key (Delete "\x7f",
    // Ctrl+letter its control code, ...) unless `text` says otherwise.
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, std::optional<QString> text = {});
    // Characters typed one after another: letters (Latin or Cyrillic), digits, blank, "\b", "\r", "\x1b".
    void type(const QString& text);

    // Searches run so far: a failed lookup shows one information message.
    int failureMessages() const;

    // Reference data: one manufacturer (Kod given by the table) with its classes and codes (mask, Main, Memo).
    struct Code
    {
        qint32 mask;
        QString main;
        QString memo;
    };
    void addManufacturer(const QString& firma, const QList<Code>& codes);

    // Runs `whileShown` each time a modal window opens during `action`, then closes that window.
    void onModal(const std::function<void(QWidget*)>& whileShown);

private:
    TempDatabase m_dir;
    CurrentDir m_current;
    std::unique_ptr<Frame> m_frame;
    std::function<void(QWidget*)> m_whileShown;
    QTimer* m_modalWatch = nullptr;
};

} // namespace karolix::test
