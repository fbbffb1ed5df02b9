#include "vnet/client/VNetUiQueue.h"

VNetUiQueue::VNetUiQueue() : m_uiThread(std::this_thread::get_id()) {}

void VNetUiQueue::BindToCurrentThread() {
    m_uiThread = std::this_thread::get_id();
}

bool VNetUiQueue::IsUiThread() const {
    return m_uiThread.load() == std::this_thread::get_id();
}

void VNetUiQueue::SetWakeHook(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_wake = std::move(hook);
}

void VNetUiQueue::Post(std::function<void()> task) {
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        wake = m_wake;
    }
    m_cv.notify_all();
    if (wake) wake();
}

bool VNetUiQueue::CallSync(std::function<void()> task, const std::atomic<bool>& cancel) {
    if (IsUiThread()) {
        task();
        return true;
    }
    auto call = std::make_shared<Call>();
    call->task = std::move(task);
    auto sync = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    Post([call, sync] {
        {
            std::lock_guard lock(sync->first);
            if (call->state == 3) return;
            call->state = 1;
        }
        call->task();
        {
            std::lock_guard lock(sync->first);
            call->state = 2;
        }
        sync->second.notify_all();
    });
    std::unique_lock lock(sync->first);
    for (;;) {
        if (call->state == 2) return true;
        if (call->state == 0 && cancel.load()) {
            call->state = 3;
            return false;
        }
        sync->second.wait_for(lock, std::chrono::milliseconds(10));
    }
}

size_t VNetUiQueue::RunPending() {
    size_t ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty()) return ran;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        ++ran;
    }
}

bool VNetUiQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        RunPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::milliseconds(5), [this] { return !m_tasks.empty(); });
    }
}
