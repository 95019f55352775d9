// The application's error display: exceptions escaping event handlers shown in
// the real error box while the event loop goes on; the start-up error box; the
// message dialog behind DisplayMessage.
#include "ui/Application.h"

#include "support/ModalDriver.h"
#include "support/ProgramApplication.h"
#include "tools/Constantes.h"
#include "tools/Errors.h"
#include "tools/MessageText.h"
#include "ui/ACTIVESKINLib_TLB.h"
#include "ui/FormShowMessage.h"
#include "ui/PlatformDialogs.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// What the error box showed, copied while it was up; shown stays false if no message box appeared.
struct BoxSeen
{
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Runs `throwing` from the event loop, reads the error box it leads to and
// closes it with its OK button; then checks that the loop goes on.
BoxSeen ThrowFromASlot(std::function<void()> throwing)
{
    BoxSeen seen;
    ModalGuard guard;
    // Other modal windows are ignored; the box is closed through its OK button as an operator
    // would.
    WhenModal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        seen = {true, box->windowTitle(), box->text(), box->icon()};
        box->button(QMessageBox::Ok)->click();
    });
    QEventLoop loop;
    bool carriedOn = false;
    // Both timers fire in order from the same loop, so the second runs only if the loop survived
    // the exception raised by the first, and it then ends the local loop.
    QTimer::singleShot(0, qApp, std::move(throwing));
    QTimer::singleShot(0, qApp, [&] {
        carriedOn = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(carriedOn);
    EXPECT_FALSE(guard.Fired());
    return seen;
}

} // namespace

TEST(Application, FullStopRule)
{
    struct Case
    {
        AnsiString message, shown;
    };
    // A full stop is added only when the last byte sorts after '.': '?', digits, '/' and accented
    // bytes do; '!', ')', '-' and a space do not. A message already ending in '.' and an empty one
    // are left as they are.
    const Case cases[] = {
        {"Table inconnue", "Table inconnue."},
        {"Fin.", "Fin."},
        {"Vraiment ?", "Vraiment ?."},  // '?' sorts after '.'
        {"Attention !", "Attention !"}, // '!' sorts before '.'
        {"Erreur 42", "Erreur 42."},
        {"Chemin /tmp/", "Chemin /tmp/."},
        {"Trop (voir log)", "Trop (voir log)"},
        {"Fin -", "Fin -"},
        {"Espace ", "Espace "},
        {Ansi("Accès refusé"), Ansi("Accès refusé.")}, // accented letters sort after '.' as bytes
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithFullStop(c.message), c.shown) << AnsiToUtf8(c.message);
}

TEST(Application, AnExceptionFromASlotIsShownAndTheLoopGoesOn)
{
    struct Case
    {
        std::function<void()> raise;
        QString shown;
    };
    // The box text follows the full-stop rule, shows '\r' as a line break, takes a
    // std::exception's what() text and uses a fixed text for anything else thrown.
    const Case cases[] = {
        {[] {
             throw EMirvaneError(Ansi("Impossible de créer le fichier \"/x/y\". No such file or directory"));
         },
         QString::fromUtf8("Impossible de créer le fichier \"/x/y\". No such file or directory.")},
        {[] { throw EMirvaneError("Fin."); }, "Fin."},
        {[] { throw EMirvaneError("Attention !"); }, "Attention !"},
        {[] { throw EMirvaneError("Ligne 1\rLigne 2"); }, "Ligne 1\nLigne 2."},
        {[] { throw std::runtime_error("connexion perdue"); }, "connexion perdue."},
        {[] { throw 42; }, "Exception inconnue."},
    };
    for (const Case& c : cases) {
        BoxSeen seen = ThrowFromASlot(c.raise);
        ASSERT_TRUE(seen.shown) << c.shown.toStdString();
        EXPECT_EQ(seen.title, "SelectSQL");
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(seen.text, c.shown);
    }
}

TEST(Application, TheStartupErrorBoxNamesTheErrorAndEndsWithStatusOne)
{
    BoxSeen seen;
    ModalGuard guard;
    WhenModal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = {true, box->windowTitle(), box->text(), box->icon()};
        box->button(QMessageBox::Ok)->click();
    });
    // ShowStartupError returns the status 1 once the box is closed.
    const int status = ShowStartupError(EMirvaneError(Ansi("Fichier Mirvane.ini non trouvé")));
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QString::fromUtf8("Erreur d'application"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The text names the exception class, the program file and sixteen uppercase hex digits, then
    // the message with its full stop on the next line.
    const QRegularExpression expected("^Exception EMirvaneError dans le module " +
                                      QRegularExpression::escape(program) + " dans [0-9A-F]{16}\\.\n" +
                                      QString::fromUtf8("Fichier Mirvane\\.ini non trouvé\\.$"));
    EXPECT_TRUE(expected.match(seen.text).hasMatch()) << seen.text.toStdString();
}

TEST(Application, DisplayMessageShowsTheMessageDialogOnceInstalled)
{
    // InstallMessageDialog routes DisplayMessage to this form; the handler is set back to null
    // once the message is closed, so it stays out of later tests.
    InstallMessageDialog();
    QString caption;
    QString title;
    ModalGuard guard;
    WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TShowMessageForm*>(modal);
        ASSERT_NE(form, nullptr);
        title = form->windowTitle();
        caption = QString::fromStdU16String(form->SkinLabel1->Caption());
        form->BtnOK->click();
    });
    DisplayMessage(Ansi("Exportation terminée"));
    SetMessageHandler(nullptr);
    EXPECT_FALSE(guard.Fired());
    EXPECT_EQ(title, "Mirvane");
    EXPECT_EQ(caption, QString::fromUtf8("Exportation terminée"));
}

TEST(Application, PlatformDialogsSpeakTheOperatorsLanguage)
{
    // The translator stays installed while the unique_ptr holds it; resetting it at the end
    // removes the French texts.
    std::unique_ptr<QTranslator> french = InstallQtTranslations(QLocale(QLocale::French, QLocale::France));
    ASSERT_NE(french, nullptr) << "Qt's French translations are installed";

    // The program's own save dialog, as the operator sees it.
    QString title, accept, cancel;
    QStringList labels;
    ModalGuard guard;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labels << label->text();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        accept = buttons->button(QDialogButtonBox::Save)->text();
        cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        // A screenshot is saved only when SELECTSQL_PICTURES names a folder.
        if (const char* folder = std::getenv("SELECTSQL_PICTURES"))
            dialog->grab().save(QString::fromLocal8Bit(folder) + "/file-dialog-fr.png");
        dialog->reject();
    });
    FileDialogRequest request;
    request.filter = QStringLiteral("Fichier csv|*.csv");
    // Rejecting the dialog makes SaveFile return false.
    EXPECT_FALSE(Dialogs().SaveFile(nullptr, request));
    EXPECT_FALSE(guard.Fired());
    EXPECT_EQ(title, "Enregistrer sous");
    EXPECT_EQ(cancel, "Annuler");
    // The '&' of a keyboard shortcut is removed before comparing.
    EXPECT_EQ(accept.remove('&'), "Enregistrer");
    EXPECT_TRUE(labels.join('|').remove('&').contains("Nom de fichier")) << labels.join('|').toStdString();

    french.reset();
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), "Save As") << "gone with its owner";
}
