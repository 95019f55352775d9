// The application object and its error boxes; see Application.h.
#include "ui/Application.h"

#include "tools/Constantes.h"
#include "tools/Errors.h"
#include "ui/Controls.h"
#include "ui/FormShowMessage.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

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

AnsiString ProgramFileName()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? AnsiString() : QStringToAnsi(QString::fromStdString(exe.filename().string()));
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    RegisterFontSubstitutions();
    m_qtTranslator = InstallQtTranslations(QLocale::system());
}

TApplication::~TApplication() = default;

std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

AnsiString WithFullStop(const AnsiString& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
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

AnsiString StartupErrorText(const std::exception& error, const void* address)
{
    char where[2 * sizeof(void*) + 1];
    std::snprintf(where, sizeof where, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                  reinterpret_cast<std::uintptr_t>(address));
    return "Exception " + ExceptionClassName(error) + " dans le module " + ProgramFileName() + " dans " +
           where + ".\r" + WithFullStop(ExceptionMessage(error));
}

__attribute__((noinline)) int ShowStartupError(const std::exception& error)
{
    // The code address shown is where start-up called this function.
    ShowErrorBox(QStringLiteral("Erreur d'application"),
                 StartupErrorText(error, __builtin_return_address(0)));
    return 1;
}

void InstallMessageDialog()
{
    SetMessageHandler([](const AnsiString& text) { ShowMessageDialog(text); });
}
