// The progress window of a long run and the waiting around it; see
// FormQueryProgress.h.
#include "app/FormQueryProgress.h"

#include "ui/Controls.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

// ---- TFormQueryProgress ----

TFormQueryProgress::TFormQueryProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormQueryProgress"));
    setWindowTitle(QStringLiteral("Requête en cours"));
    setFont(SuiteFont(11));
    setFixedSize(260, 82);
    // Never modal: the main window's close box must still reach it.
    setModal(false);
    setAttribute(Qt::WA_QuitOnClose, false);

    LabelCount = MakeControl<QLabel>(this, "LabelCount", {16, 14, 228, 16});
    ButtonCancel = MakeButton(this, "ButtonCancel", QStringLiteral("Annuler"), {92, 44, 75, 25});
    ButtonCancel->setDefault(true);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
    SetCount(0);
}

QString TFormQueryProgress::CountText(size_t count)
{
    return QStringLiteral("Enregistrements lus : %1").arg(static_cast<qulonglong>(count));
}

void TFormQueryProgress::SetCount(size_t count)
{
    const QString text = CountText(count);
    if (LabelCount->text() != text)
        LabelCount->setText(text);
}

void TFormQueryProgress::closeEvent(QCloseEvent* event)
{
    // Closing asks for the end of the run, and the window goes at once: it
    // never holds up the closing of every window when the application ends.
    if (OnCancel)
        OnCancel();
    event->accept();
}

void TFormQueryProgress::reject()
{
    if (OnCancel)
        OnCancel();
}

// ---- TQueryProgress ----

TQueryProgress::TQueryProgress(QWidget* window, std::vector<QWidget*> controls) : m_window(window)
{
    for (QWidget* control : controls)
        m_controls.emplace_back(control);
    m_clock.start();
    m_revealTimer.setSingleShot(true);
    QObject::connect(&m_revealTimer, &QTimer::timeout, [this] { Reveal(); });
    m_revealTimer.start(ShowDelayMs);
    QObject::connect(&m_refreshTimer, &QTimer::timeout, [this] { Refresh(); });
}

TQueryProgress::~TQueryProgress()
{
    m_revealTimer.stop();
    m_refreshTimer.stop();
    m_form.reset();
    for (const QPointer<QWidget>& control : m_disabled)
        if (control)
            control->setEnabled(true);
}

void TQueryProgress::Reveal()
{
    if (m_form || m_cancelled)
        return;
    for (const QPointer<QWidget>& control : m_controls)
        if (control && control->isEnabled()) {
            control->setEnabled(false);
            m_disabled.push_back(control);
        }
    m_form = std::make_unique<TFormQueryProgress>(m_window);
    m_form->OnCancel = [this] { Cancel(); };
    Refresh();
    m_form->show();
    m_refreshTimer.start(RefreshMs);
    // The loop now runs again with the operator's input let through (to the
    // progress window; the main window's controls are disabled).
    if (m_loop)
        m_loop->exit(Revealed);
}

void TQueryProgress::Refresh()
{
    if (!m_work)
        return;
    if (m_form)
        m_form->SetCount(m_work->Count());
    // A cancel may have found nothing to interrupt yet: it is asked again
    // until the work has ended.
    if (m_cancelled)
        m_work->Cancel();
}

void TQueryProgress::Cancel()
{
    m_cancelled = true;
    if (m_work)
        m_work->Cancel();
    if (m_form)
        m_form->ButtonCancel->setEnabled(false);
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start(RefreshMs);
}

bool TQueryProgress::Turn(QEventLoop& loop, LoopEnd expected)
{
    m_loop = &loop;
    int code = 0;
    do {
        // Until the progress window shows, the operator's input waits, as it
        // did while the window could not answer; the window keeps painting.
        code = loop.exec(m_form ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    } while (code == Revealed);
    m_loop = nullptr;
    return code == expected;
}

bool TQueryProgress::Run(const TBackgroundWork::Work& work, std::function<void()> cancelHook)
{
    if (m_cancelled)
        return false;
    QEventLoop loop;
    TBackgroundWork job(work, [&loop] {
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.exit(Ended); }, Qt::QueuedConnection);
    });
    job.SetCancelHook(std::move(cancelHook));
    m_work = &job;
    job.Start();
    bool quitting = false;
    while (!job.Ended()) {
        if (!Turn(loop, Ended)) {
            // The application is quitting: the work ends with it.
            quitting = true;
            Cancel();
            break;
        }
    }
    job.CancelAndWait(RefreshMs);
    Refresh();
    m_work = nullptr;
    if (quitting)
        return false;
    // A cancel that came once the work had done everything changes nothing
    // (a file already written stays written).
    if (!job.Error())
        return true;
    if (m_cancelled || job.CancelRequested())
        return false;
    std::rethrow_exception(job.Error());
}

bool TQueryProgress::RunSteps(const std::function<bool()>& step)
{
    QEventLoop loop;
    while (!m_cancelled) {
        if (!step())
            return true;
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(Step); });
        if (!Turn(loop, Step))
            Cancel();
    }
    return false;
}
