// The program's error box; see ErrorBox.h.
#include "ui/ErrorBox.h"

#include "tools/Errors.h"
#include "tools/MessageText.h"
#include "tools/TextLines.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

void ShowErrorBox(const QString& title, const AnsiString& text)
{
    if (!qApp) {
        // No application to show a window with: the text goes to standard error.
        std::fprintf(stderr, "%s\n", AnsiToUtf8(text).c_str());
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, WithLineBreaks(AnsiToQString(text)), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void ShowException(const std::exception& error)
{
    ShowErrorBox(QString::fromLatin1(ApplicationTitle), WithFullStop(ExceptionMessage(error)));
}

void ShowUnknownException()
{
    // Something that is not an error of the program: still an error box,
    // never the end of the program.
    ShowException(EMirvaneError("Exception inconnue"));
}
