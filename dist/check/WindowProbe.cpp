// A small library that the package check loads into the installed SelectSQL
// (LD_PRELOAD) to see the program start without a display. Once the
// program's event loop runs, it prints the class and title of every visible
// top-level window on standard error, one line each, then closes them all as
// an operator closing the main window does, so that the program ends the
// normal way and its exit status can be checked.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void ReportAndCloseWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            std::fprintf(stderr, "window-probe: %s \"%s\"\n", window->metaObject()->className(),
                         window->windowTitle().toUtf8().constData());
    }
    std::fflush(stderr);
    QApplication::closeAllWindows();
}

// Runs as the application object is made; the timer fires from the first
// event loop that runs after it, the main one or a modal window's.
void ArmProbe()
{
    QTimer::singleShot(500, ReportAndCloseWindows);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ArmProbe)
