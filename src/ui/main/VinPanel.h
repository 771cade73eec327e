#pragma once

#include <QFrame>

#include <array>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;

namespace karolix {

class DataModule;
class DBEdit;

// Panel2 of the main window: the seventeen VIN cells with their position numbers, and the key chain that shapes
// typing for this one job. Every key meant for the window passes here first (keyboard preview): the window's own
// key handler hears it, then a character key runs FormKeyPress, the cell's key handler, the entry of the character
// into the cell where it was typed and the change handler, in that order. Each accepted character is stored at
// once; an accepted character in the seventeenth cell asks for the automatic search.
class VinPanel : public QFrame
{
    Q_OBJECT
public:
    explicit VinPanel(QWidget* parent);
    ~VinPanel() override;

    // The window's FormKeyDown: runs first for every key pressed while the window is active.
    void setKeyDownHandler(std::function<void(quint16)> handler) { m_keyDown = std::move(handler); }

    // Binds DBEdit1 .. DBEdit17 to C1 .. C17 of the module's input table; the stored VIN shows at once. Changes of
    // the cells are stored only while the module's InputTracking is on.
    void bindCells(DataModule* module);
    // The end of the run: the tables are about to close, and what the cells show then is no typing.
    void stopInput() { m_inputStopped = true; }

    // Handlers under the names the rest of the system knows them by.
    // Translation and refusal of a typed character; nothing when the key is dropped. `focused` is the control
    // that has the focus.
    std::optional<QChar> FormKeyPress(QChar typed, QWidget* focused);
    void FormKeyUp(quint16 key);    // the arrows step between the cells
    void DBEditKeyPress(int index); // DBEdit1KeyPress .. DBEdit17KeyPress
    void DBEdit1Change(int index);  // shared by all seventeen cells
    void DBEditClick(int index);    // DBEdit1Click .. DBEdit17Click

    // The cell with this index (0 .. 16) gets the focus with its content selected.
    void focusCell(int index);
    // 0 .. 16 for a VIN cell, -1 for anything else.
    int cellIndex(const QObject* widget) const;

    bool keyAccepted() const { return m_keyAccepted; }
    int refusedCell() const { return m_refusedCell; }
    int lastKeyCell() const { return m_lastKeyCell; }

    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    std::array<QLabel*, 17> StaticText{};
    std::array<karolix::DBEdit*, 17> DBEdit{}; // DBEdit[0] is DBEdit1, bound to C1 of the input table

signals:
    // An accepted character went into the seventeenth cell: the automatic search is due.
    void seventeenthCellTyped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inputTracking() const;
    bool previewKeyPress(QKeyEvent* key, QWidget* target);
    void pasteIntoCells();
    void enterIntoCell(int index, QChar ch, const QString& before, int selectionStart, int selectionLength, int cursor);

    std::function<void(quint16)> m_keyDown;
    DataModule* m_module = nullptr;
    bool m_inputStopped = false;
    bool m_keyAccepted = true;
    int m_refusedCell = 0;
    int m_lastKeyCell = 0;
};

} // namespace karolix
