#pragma once
// The program's application object: an exception that escapes an event
// handler is shown in an error box (ui/ErrorBox.h) and the event loop goes
// on; an exception that escapes start-up is shown in the "Erreur d'application"
// box, after which the program ends with status 1.

#include "tools/AnsiText.h"
#include "ui/ErrorBox.h"

#include <QApplication>

#include <exception>
#include <memory>

class QLocale;
class QTranslator;

class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Delivers the event; an exception escaping its handler is shown by
    // ShowException and the event counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Qt's own texts (platform dialogs) in the operator's language.
    std::unique_ptr<QTranslator> m_qtTranslator;
};

// Installs Qt's own translations for `locale` in the application and returns
// them (they leave the application when destroyed), or nothing when Qt has
// none for that language.
std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale);

// The text of the start-up error box: "Exception <kind> dans le module
// <program file> dans <address>.", a line break and the message with the full
// stop rule.
AnsiString StartupErrorText(const std::exception& error, const void* address);

// Shows the start-up error box ("Erreur d'application") for `error` and
// returns the program's exit status, 1. main() returns what it gives.
int ShowStartupError(const std::exception& error);

// Makes DisplayMessage show its texts in the message dialog.
void InstallMessageDialog();
