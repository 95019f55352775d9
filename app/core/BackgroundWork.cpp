// Work on a thread of its own; see BackgroundWork.h.
#include "app/core/BackgroundWork.h"

#include <chrono>

TBackgroundWork::TBackgroundWork(Work work, std::function<void()> ended)
    : m_work(std::move(work)), m_onEnded(std::move(ended))
{}

TBackgroundWork::~TBackgroundWork()
{
    // Repeats the cancel every 200 ms until the work ends, then joins the thread.
    CancelAndWait(200);
}

void TBackgroundWork::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void TBackgroundWork::Run()
{
    try {
        m_work(*this);
    } catch (...) {
        // The exception is kept for Error(), to be read after Wait.
        m_error = std::current_exception();
    }
    // Ended turns true before the callback runs, so the callback already sees it.
    m_ended.store(true, std::memory_order_release);
    if (m_onEnded)
        m_onEnded();
}

void TBackgroundWork::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TBackgroundWork::Cancel()
{
    m_cancelled.store(true, std::memory_order_release);
    // The hook is not run once the work has ended.
    if (m_cancelHook && !Ended())
        m_cancelHook();
}

void TBackgroundWork::CancelAndWait(int retryMs)
{
    using namespace std::chrono;
    // Starting at now makes the first pass cancel at once; the loop then checks every 5 ms. A
    // thread never started is not joinable, so the loop is skipped.
    auto next = steady_clock::now();
    while (m_thread.joinable() && !Ended()) {
        if (steady_clock::now() >= next) {
            Cancel();
            next = steady_clock::now() + milliseconds(retryMs);
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    Wait();
}

void TBackgroundWork::CheckCancelled() const
{
    if (CancelRequested())
        throw EOperationCancelled();
}
