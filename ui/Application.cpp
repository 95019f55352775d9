// The application object and the start-up error box; see Application.h.
#include "ui/Application.h"

#include "tools/Constantes.h"
#include "tools/Errors.h"
#include "tools/MessageText.h"
#include "ui/Controls.h"
#include "ui/FormShowMessage.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

AnsiString ProgramFileName()
{
    std::error_code error;
    // On Linux this link names the running program. If it cannot be read, the module name in the
    // start-up text is empty.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? AnsiString() : QStringToAnsi(QString::fromStdString(exe.filename().string()));
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The font substitutions are registered before any window asks for the suite's fonts.
    RegisterFontSubstitutions();
    // The translator is kept for the application's lifetime so its texts stay installed. It is
    // null when none was loaded.
    m_qtTranslator = InstallQtTranslations(QLocale::system());
}

TApplication::~TApplication() = default;

std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    // If loading or installing fails, the translator is destroyed on return and nothing stays
    // installed.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    // When the handler throws, the error is shown and handled stays false.
    RunShowingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

AnsiString StartupErrorText(const std::exception& error, const void* address)
{
    // The buffer holds two hex digits per pointer byte plus the NUL. On a 64-bit build, address
    // 0x4011A0 prints as "00000000004011A0", zero-padded and in upper case.
    char where[2 * sizeof(void*) + 1];
    std::snprintf(where, sizeof where, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                  reinterpret_cast<std::uintptr_t>(address));
    return "Exception " + ExceptionClassName(error) + " dans le module " + ProgramFileName() + " dans " +
           where + ".\r" + WithFullStop(ExceptionMessage(error));
}

// noinline keeps __builtin_return_address(0) pointing into the caller, not into a function this
// one would be inlined into.
__attribute__((noinline)) int ShowStartupError(const std::exception& error)
{
    // The code address shown is where start-up called this function.
    ShowErrorBox(QStringLiteral("Erreur d'application"),
                 StartupErrorText(error, __builtin_return_address(0)));
    return 1;
}

void InstallMessageDialog()
{
    // Once this is installed, every message handed to the handler opens a modal message dialog.
    SetMessageHandler([](const AnsiString& text) { ShowMessageDialog(text); });
}
