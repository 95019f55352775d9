#pragma once
// The waiting side of a long piece of work started from the main window: the
// work runs on a thread of its own (TBackgroundWork) while the window's event
// loop goes on, so that the window keeps painting and can be closed. A run
// that is still going after half a second disables the window's controls and
// shows the small window "Requête en cours" with the number of records read
// and a button "Annuler". That window is not modal: the main window's own
// close box still reaches the main window, which then cancels the run.
//
// Work that must stay on the window's thread (filling a report's editor) is
// done in steps between turns of the event loop, under the same window.

#include "app/core/BackgroundWork.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class QLabel;
class QPushButton;

// The window "Requête en cours": the records read so far and "Annuler".
class TFormQueryProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TFormQueryProgress(QWidget* parent = nullptr);

    QLabel* LabelCount;
    QPushButton* ButtonCancel;

    // Shows "Enregistrements lus : `count`".
    void SetCount(size_t count);
    // "Annuler", Escape and the window's close box (which also hides it).
    std::function<void()> OnCancel;

    // The label's text for a count.
    static QString CountText(size_t count);

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;
};

class TQueryProgress
{
public:
    // Time a run may take before the controls are disabled and the progress
    // window shows, and how often the window's count is refreshed.
    static constexpr int ShowDelayMs = 500;
    static constexpr int RefreshMs = 200;

    // `window`: the window the runs are started from; `controls`: its
    // controls, disabled while the progress window shows. The delay counts
    // from here.
    TQueryProgress(QWidget* window, std::vector<QWidget*> controls);
    // Closes the progress window and enables the controls again.
    ~TQueryProgress();
    TQueryProgress(const TQueryProgress&) = delete;
    TQueryProgress& operator=(const TQueryProgress&) = delete;

    // Runs `work` on a thread of its own and returns once it has ended: true
    // when it ended normally (also when a cancel came too late to stop it),
    // false when it was cancelled (its error then ignored) or the application
    // is quitting. Its error otherwise passes on from here. `cancelHook`
    // interrupts what the work waits for (see TBackgroundWork::SetCancelHook).
    bool Run(const TBackgroundWork::Work& work, std::function<void()> cancelHook = {});
    // Calls `step` from the event loop, a turn of the loop between calls,
    // until it answers false (nothing left to do): true then, false when the
    // run was cancelled first.
    bool RunSteps(const std::function<bool()>& step);

    // Cancels what runs now and every later Run or RunSteps of this object
    // ("Annuler", or the main window closing).
    void Cancel();
    bool Cancelled() const { return m_cancelled; }
    // The progress window once it has been shown (nullptr before).
    TFormQueryProgress* Window() const { return m_form.get(); }

private:
    enum LoopEnd { Ended = 1, Revealed = 2, Step = 3 };
    // Runs the event loop until one of our own ends; false when something
    // else (the application quitting) ended it.
    bool Turn(QEventLoop& loop, LoopEnd expected);
    void Reveal();
    void Refresh();

    QPointer<QWidget> m_window;
    std::vector<QPointer<QWidget>> m_controls;
    std::vector<QPointer<QWidget>> m_disabled;
    QElapsedTimer m_clock;
    QTimer m_revealTimer;
    QTimer m_refreshTimer;
    std::unique_ptr<TFormQueryProgress> m_form;
    QEventLoop* m_loop = nullptr;
    TBackgroundWork* m_work = nullptr;
    bool m_cancelled = false;
};
