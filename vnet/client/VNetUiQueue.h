#pragma once
// Hands work from the socket reader to the user-interface thread: posted tasks, and
// synchronous calls that the caller waits for (and can give up before they start).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class VNetUiQueue {
public:
    VNetUiQueue();
    // The thread that runs the tasks; by default the one that made the queue.
    void BindToCurrentThread();
    bool IsUiThread() const;
    // Called (on any thread) after every post, so that a window layer can schedule
    // RunPending on its own thread.
    void SetWakeHook(std::function<void()> hook);

    void Post(std::function<void()> task);
    // Runs the task on the user-interface thread and waits until it has run. Gives up
    // (false) when cancel becomes true before the task started; a task that started is
    // always waited for. On the user-interface thread itself the task runs at once.
    bool CallSync(std::function<void()> task, const std::atomic<bool>& cancel);

    // On the user-interface thread: runs the queued tasks; returns how many ran.
    size_t RunPending();
    // Runs tasks as they come until the predicate holds or the time is up.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

private:
    struct Call {
        std::function<void()> task;
        int state = 0;  // 0 queued, 1 running, 2 finished, 3 cancelled
    };
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
    std::function<void()> m_wake;
    std::atomic<std::thread::id> m_uiThread;
};
