// Helpers for driving modal windows in tests; see ModalDriver.h.
#include "support/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

void WhenModal(std::function<void(QWidget*)> action, int timeoutMs)
{
    // The modal already active at the call is remembered, so the action waits for a new one.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    // Parented to the application so it outlives this call; it is freed with deleteLater because
    // it stops inside its own timeout.
    auto timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, before, clock, action = std::move(action), timeoutMs] {
                         QWidget* modal = QApplication::activeModalWidget();
                         if (modal && modal != before && modal->isVisible()) {
                             timer->stop();
                             timer->deleteLater();
                             // The timer stops before the action, so the action runs at most once
                             // even if it opens a modal loop.
                             action(modal);
                             return;
                         }
                         if (clock->elapsed() > timeoutMs) {
                             timer->stop();
                             timer->deleteLater();
                         }
                     });
    timer->start(10);
}

struct ModalGuard::State
{
    QTimer timer;
    bool fired = false;
};

ModalGuard::ModalGuard(int ms) : m_state(new State)
{
    m_state->timer.setSingleShot(false);
    // Each round closes nested modals innermost first, processing events between them; if the
    // active one stays the same, the loop stops instead of spinning.
    QObject::connect(&m_state->timer, &QTimer::timeout, [s = m_state] {
        while (QWidget* modal = QApplication::activeModalWidget()) {
            s->fired = true;
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
            QApplication::processEvents();
            if (QApplication::activeModalWidget() == modal)
                break;
        }
    });
    m_state->timer.start(ms);
}

ModalGuard::~ModalGuard()
{
    delete m_state;
}

bool ModalGuard::Fired() const
{
    return m_state->fired;
}
