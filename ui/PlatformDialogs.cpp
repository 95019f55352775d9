// The real Qt dialogs behind the PlatformDialogs seam.
#include "ui/PlatformDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

// This is the implementation that Dialogs() returns whenever no override is installed.
class QtDialogs final : public PlatformDialogs
{
public:
    std::optional<QString> OpenFile(QWidget* parent, const FileDialogRequest& r) override
    {
        return Run(parent, r, QFileDialog::AcceptOpen);
    }

    std::optional<QString> SaveFile(QWidget* parent, const FileDialogRequest& r) override
    {
        return Run(parent, r, QFileDialog::AcceptSave);
    }

    Answer Confirm(QWidget* parent, const QString& title, const QString& text) override
    {
        // The box is created with no standard buttons, so only the three French buttons below
        // appear. Their roles decide how the box treats Enter and Escape.
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QPushButton* yes = box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == yes)
            return Answer::Yes;
        if (box.clickedButton() == no)
            return Answer::No;
        // Any other outcome, including Escape or closing the box's window, counts as Cancel.
        return Answer::Cancel;
    }

    bool Print(QWidget* parent, QPrinter& printer) override
    {
        // With no printer installed Qt offers only printing to a PDF file; give
        // it a file name, or accepting would print to a folder name.
        if (printer.outputFileName().isEmpty() && printer.printerName().isEmpty()) {
            // The file name comes from the document name, or "rapport" when there is none.
            // completeBaseName drops folders and the last suffix, so "ventes.csv" becomes "ventes"
            // and the output is ventes.pdf in the home folder.
            QString name = printer.docName().isEmpty() ? QStringLiteral("rapport") : printer.docName();
            name = QFileInfo(name).completeBaseName();
            printer.setOutputFileName(QDir::home().filePath(name + QStringLiteral(".pdf")));
        }
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

private:
    // Both OpenFile and SaveFile use this. Open mode accepts only an existing file, while save
    // mode accepts any name.
    static std::optional<QString> Run(QWidget* parent, const FileDialogRequest& r,
                                      QFileDialog::AcceptMode mode)
    {
        QFileDialog dialog(parent, r.title);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
        // With this option set, Qt asks no overwrite question when an existing name is chosen in
        // save mode.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!r.filter.isEmpty())
            dialog.setNameFilters(QtNameFilters(r.filter));
        // The extension is normalised, so "*.csv" and ".csv" both become "csv". Qt appends this
        // suffix only when the chosen name has none.
        QString ext = r.defaultExt;
        ext.remove(QLatin1Char('*'));
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        if (!ext.isEmpty())
            dialog.setDefaultSuffix(ext);
        if (!r.initialName.isEmpty())
            dialog.selectFile(r.initialName);
        // The result is nothing when the operator cancels or selects nothing; otherwise it is the
        // first selected path.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }
};

// The pointer is a function-local static returned by reference, so SetDialogs can assign it and it
// is zero-initialised before its first use.
PlatformDialogs*& Override()
{
    static PlatformDialogs* current = nullptr;
    return current;
}

} // namespace

PlatformDialogs& Dialogs()
{
    static QtDialogs real;
    return Override() ? *Override() : real;
}

// The previous override is returned so that a test can put it back when it finishes.
PlatformDialogs* SetDialogs(PlatformDialogs* dialogs)
{
    PlatformDialogs* previous = Override();
    Override() = dialogs;
    return previous;
}

QStringList QtNameFilters(const QString& pipeFilter)
{
    QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList result;
    // Parts are read in pairs of description and patterns. A final description with no patterns
    // after it is dropped. "Text|*.a;*.b|Other|*.c" yields "Text (*.a *.b)" and "Other (*.c)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Any parenthesis already in the description is cut off at "(" and replaced by the actual
        // patterns, so the pattern list is never shown twice.
        if (description.contains(QLatin1Char('(')))
            result << description.left(description.indexOf(QLatin1Char('('))).trimmed() + " (" + patterns +
                          ")";
        else
            result << description + " (" + patterns + ")";
    }
    return result;
}

QString WithDefaultExtension(const QString& name, const QString& defaultExt)
{
    // For "rapport" and "*.RTF", the extension becomes ".RTF" and the result is "rapport.RTF",
    // while "x.rtf" stays unchanged. A default of "*" or "." leaves the name as it is.
    QString ext = defaultExt;
    ext.remove(QLatin1Char('*'));
    if (ext.isEmpty() || ext == QLatin1String("."))
        return name;
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}
