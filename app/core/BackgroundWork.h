#pragma once
// A piece of work run on a thread of its own while the event loop of the
// window goes on: a query opened into a result set, a report rendered, a CSV
// file written. The work tells how many records it has handled so far and
// stops when cancelled; its error, if any, is handed back to the thread that
// waits for it. No widgets.
//
// The objects the work uses (a result set, its connection) must be left alone
// by every other thread until it has ended; only Cancel and the record count
// may be used meanwhile.

#include "tools/Errors.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

// The end of a piece of work that the operator cancelled. It is never shown:
// the waiting side knows that it asked for it.
class EOperationCancelled : public EMirvaneError
{
public:
    EOperationCancelled() : EMirvaneError(Ansi("Requête annulée")) {}
    const char* ClassName() const noexcept override { return "EOperationCancelled"; }
};

class TBackgroundWork
{
public:
    using Work = std::function<void(TBackgroundWork&)>;

    // `work` runs on the thread once Start is called; `ended`, when set, is
    // called on that thread once the work has ended (normally, by an error or
    // by a cancel), after Ended() turned true.
    explicit TBackgroundWork(Work work, std::function<void()> ended = {});
    // Cancels the work if it still runs and waits for its end.
    ~TBackgroundWork();
    TBackgroundWork(const TBackgroundWork&) = delete;
    TBackgroundWork& operator=(const TBackgroundWork&) = delete;

    void Start();
    bool Ended() const { return m_ended.load(std::memory_order_acquire); }
    // Waits until the thread has ended.
    void Wait();
    // Waits until the thread has ended, cancelling the work again every
    // `retryMs` milliseconds meanwhile.
    void CancelAndWait(int retryMs);

    // Called by Cancel, on the cancelling thread, to interrupt what the work
    // is waiting for (a statement on the server). Set it before Start.
    void SetCancelHook(std::function<void()> hook) { m_cancelHook = std::move(hook); }
    // Asks the work to stop and runs the cancel hook while the work has not
    // ended. Call it again while the work goes on: a hook may find nothing to
    // interrupt yet (a connection still being opened).
    void Cancel();
    bool CancelRequested() const { return m_cancelled.load(std::memory_order_acquire); }
    // For the work: raises EOperationCancelled once a cancel was asked for.
    void CheckCancelled() const;

    // For the work: the number of records handled so far.
    void SetCount(size_t count) { m_count.store(count, std::memory_order_relaxed); }
    size_t Count() const { return m_count.load(std::memory_order_relaxed); }

    // After Wait: the work's error (nullptr when it ended normally).
    std::exception_ptr Error() const { return m_error; }

private:
    void Run();

    Work m_work;
    std::function<void()> m_onEnded;
    std::function<void()> m_cancelHook;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_ended{false};
    std::atomic<size_t> m_count{0};
    std::exception_ptr m_error;
    std::thread m_thread;
};
