#pragma once
// Acts on modal windows from a test: the action runs once the next modal
// window (other than the ones already open) is active; a guard rejects every
// modal window still open after a bound so that a test fails instead of hanging.

#include <QApplication>
#include <QWidget>

#include <functional>

// Runs `action` on the next modal widget that becomes active, polling every
// 10 ms. Returns at once; the action runs from the event loop of the modal
// window. Gives up after `timeoutMs`.
void WhenModal(std::function<void(QWidget*)> action, int timeoutMs = 5000);

// Closes (rejects) every modal window still open after `ms`, and records that
// it had to: ModalGuardFired() then returns true.
class ModalGuard
{
public:
    explicit ModalGuard(int ms = 20000);
    ~ModalGuard();
    bool Fired() const;

private:
    struct State;
    State* m_state;
};

// Every top-level widget of a class, visible or not.
template <class T> T* FindTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            return t;
    return nullptr;
}
