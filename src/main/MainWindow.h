#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;

class QToolButton;

namespace karolix {

class Dataset;
class DBEdit;
class Frame;

// TForm1: the header picture, the VIN panel and the search button. Its creation fixes the run-time values
// ProgramDir, WindowsDir and LangCode; its destruction writes LangCode back to Karo.ini.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The frame that owns the other windows: the about box, the language switch and, later, the search.
    void attach(Frame* frame) { m_frame = frame; }

    const QString& programDir() const { return m_programDir; }
    const QString& windowsDir() const { return m_windowsDir; }
    quint16 langCode() const { return m_langCode; }
    void setLangCode(quint16 code) { m_langCode = code; }
    // No operation assigns it; it is written into the journal and compared by the passwords filter.
    QString operatorPassword() const { return QString(); }

    // The data module's part once it has opened the tables: the VIN panel and the command buttons usable.
    void makeReadyForInput();
    // Binds DBEdit1 .. DBEdit17 to C1 .. C17 of the input table; the stored VIN shows at once.
    void bindCells(Dataset* inputTable);
    // The end of the run: the tables are about to close, and what the cells show then is no typing.
    void stopInput();

    // Event handlers under the names the rest of the system knows them by.
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void Image1Click();
    void FormKeyDown(quint16 key);
    void FormKeyUp(quint16 key);
    // Translation and refusal of a typed character; nothing when the key is dropped. `focused` is the control
    // that has the focus.
    std::optional<QChar> FormKeyPress(QChar typed, QWidget* focused);
    void DBEditKeyPress(int index); // DBEdit1KeyPress .. DBEdit17KeyPress
    void DBEdit1Change(int index);  // shared by all seventeen cells
    void DBEditClick(int index);    // DBEdit1Click .. DBEdit17Click
    void SpeedButton1Click();
    void SpeedButton2Click() {} // the editor commands are not offered: their buttons stay hidden
    void SpeedButton3Click() {}
    void Timer2Timer();
    void Timer3Timer();

    // The cell with this index (0 .. 16) gets the focus with its content selected.
    void focusCell(int index);
    // 0 .. 16 for a VIN cell, -1 for anything else.
    int cellIndex(const QObject* widget) const;

    bool keyAccepted() const { return m_keyAccepted; }
    int refusedCell() const { return m_refusedCell; }
    int lastKeyCell() const { return m_lastKeyCell; }

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Password = nullptr;
    QLabel* Label1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;

    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    std::array<QLabel*, 17> StaticText{};
    std::array<karolix::DBEdit*, 17> DBEdit{}; // DBEdit[0] is DBEdit1, bound to C1 of the input table

    static constexpr const char* SupportEmail = "support@karolix.example";

signals:
    void closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    bool previewKeyPress(QKeyEvent* key, QWidget* target);
    void pasteIntoCells();
    void enterIntoCell(int index, QChar ch, const QString& before, int selectionStart, int selectionLength, int cursor);
    bool inputTracking() const;
    void buildVinPanel();
    void loadHeaderPicture();
    void readSettings();
    QString settingsPath() const;

    Frame* m_frame = nullptr;
    QString m_programDir;
    QString m_windowsDir;
    quint16 m_langCode = 0;
    bool m_settingsRead = false; // a file we could not read is not overwritten

    bool m_inputStopped = false;
    bool m_keyAccepted = true;
    int m_refusedCell = 0;
    int m_lastKeyCell = 0;
};

} // namespace karolix
