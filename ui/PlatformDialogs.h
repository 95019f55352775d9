#pragma once
// The platform dialogs (open file, save file, print, the Oui/Non/Annuler
// confirmation) reached through one seam: the program shows the real Qt
// dialogs, a test installs its own answers.

#include <QString>

#include <optional>

class QPrinter;
class QWidget;

struct FileDialogRequest
{
    QString title;       // empty: the dialog's own title
    QString filter;      // in the "Description|*.ext|Description|*.ext" form
    QString defaultExt;  // passed on as given, e.g. "*.csv" or "*.RTF"
    QString initialName; // file name proposed in the name box
};

class PlatformDialogs
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~PlatformDialogs() = default;
    // The chosen path, or nothing when the operator cancelled.
    virtual std::optional<QString> OpenFile(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual std::optional<QString> SaveFile(QWidget* parent, const FileDialogRequest& request) = 0;
    // A confirmation box with the buttons "&Oui", "&Non" and "Annuler".
    virtual Answer Confirm(QWidget* parent, const QString& title, const QString& text) = 0;
    // The print dialog for `printer`; true when the operator confirmed.
    virtual bool Print(QWidget* parent, QPrinter& printer) = 0;
};

// The dialogs in use: the real Qt ones unless a test installed others.
PlatformDialogs& Dialogs();
// Installs `dialogs` (not owned); nullptr restores the real ones. Returns the
// previously installed override, if any.
PlatformDialogs* SetDialogs(PlatformDialogs* dialogs);

// "Text (*.a)|*.a|Other|*.b" as Qt name filters: "Text (*.a)", "Other (*.b)".
QStringList QtNameFilters(const QString& pipeFilter);

// `name` ending in the default extension `defaultExt` (given as "*.csv",
// ".csv" or "csv"): unchanged when it already ends so (in any letter case),
// otherwise with the extension added.
QString WithDefaultExtension(const QString& name, const QString& defaultExt);
