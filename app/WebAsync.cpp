/*
 * One worker thread sleeps until a request makes it busy, then runs Step for each request until
 * the queue is empty. The lock guards the current request, the queue and the busy and stop flags,
 * while the cancel flag is atomic so that the worker can test it without the lock.
 */
#include "app/WebAsync.h"

#include <chrono>

CWebAsync::CWebAsync() {
    m_worker = std::thread([this] { Run(); });
}

CWebAsync::~CWebAsync() {
    StopWorker();
}

void CWebAsync::StopWorker() {
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_busy = false;
        m_queue.clear();
    }
    m_cancel = true;
    // A download in progress ends at its next block.
    m_fetcher.Abort();
    m_wake.notify_all();
    // A second call finds nothing to join, so a derived destructor and the base one may both stop
    // the worker.
    if (m_worker.joinable()) m_worker.join();
}

bool CWebAsync::Request(const std::wstring& url, const std::wstring& agent) {
    std::lock_guard lock(m_lock);
    if (!m_worker.joinable() || m_stop) return false;
    if (m_busy) {
        m_queue.emplace_back(url, agent);
        return true;
    }
    m_url = url;
    m_agent = agent;
    m_result.clear();
    m_busy = true;
    // A cancel left over from an idle time would otherwise drop this new request.
    m_cancel = false;
    m_wake.notify_all();
    return true;
}

void CWebAsync::ClearQueue() {
    std::lock_guard lock(m_lock);
    m_queue.clear();
}

void CWebAsync::Cancel() {
    {
        std::lock_guard lock(m_lock);
        // Only the current request is cancelled; queued ones still run. Setting the flag under the
        // lock keeps the worker from missing the wake-up between its test and its sleep.
        m_cancel = true;
    }
    m_wake.notify_all();
}

bool CWebAsync::IsBusy() const {
    std::lock_guard lock(m_lock);
    return m_busy;
}

std::wstring CWebAsync::GetCurrentUrl() const {
    std::lock_guard lock(m_lock);
    return m_busy ? m_url : std::wstring();
}

void CWebAsync::Run() {
    for (;;) {
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_busy || m_stop; });
            if (m_stop) return;
        }
        Step();
    }
}

void CWebAsync::Step() {
    std::wstring url, agent;
    {
        std::lock_guard lock(m_lock);
        if (!m_busy || m_stop) return;
        url = m_url;
        agent = m_agent;
    }
    // The start delay, ended early by a cancel or the stop: an idle program does not wake
    // through it.
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_startDelay.load());
        std::unique_lock lock(m_lock);
        m_wake.wait_until(lock, until, [this] { return m_cancel.load() || m_stop; });
    }
    if (!m_cancel) {
        const bool success = m_fetcher.GetPage(url, m_result, agent, nullptr);
        // The lock is not held here, so OnComplete may call Request; the worker still counts as
        // busy, and the new request joins the queue.
        if (!m_cancel) OnComplete(success, m_result);
    }
    m_fetcher.Close();
    m_cancel = false;
    std::lock_guard lock(m_lock);
    if (m_stop) return;
    // Busy stays true when a queued request moves up, so Run enters the next Step without
    // sleeping.
    if (!m_queue.empty()) {
        m_url = m_queue.front().first;
        m_agent = m_queue.front().second;
        m_queue.pop_front();
        m_result.clear();
    } else {
        m_busy = false;
    }
}
