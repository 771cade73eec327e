#pragma once

#include <QString>

class QWidget;

namespace karolix {

// The open-file dialog. A test queues the names the operator would choose ("" = the dialog was cancelled) and no
// dialog is shown while names are queued.
class FileDialogs
{
public:
    static QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

    static void setNextFileName(const QString& path);
    static void clearFileNames();
    static int asked(); // dialogs asked for, shown or answered from the queue
};

} // namespace karolix
