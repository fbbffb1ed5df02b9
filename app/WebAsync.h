#pragma once
// Downloads on a worker thread of their own: one request at a time from a queue, each after
// the start delay, reported through OnComplete on the worker thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "app/WebGrab.h"

class CWebAsync {
public:
    CWebAsync();
    virtual ~CWebAsync();
    CWebAsync(const CWebAsync&) = delete;
    CWebAsync& operator=(const CWebAsync&) = delete;

    // Queues a download (callable from any thread, OnComplete included); false without a worker.
    virtual bool Request(const std::wstring& url, const std::wstring& agent);
    // Called on the worker thread after each download that was not cancelled.
    virtual bool OnComplete(bool success, const std::wstring& result) { return true; }

    // What the owner sets directly.
    void ClearQueue();
    void Cancel();
    void SetStartDelay(unsigned milliseconds) { m_startDelay = milliseconds; }
    unsigned GetStartDelay() const { return m_startDelay; }
    bool IsBusy() const;

    CWebGrab& GetFetcher() { return m_fetcher; }
    // The current request (the one waiting or running).
    std::wstring GetCurrentUrl() const;

protected:
    // Stops the worker; a derived class's destructor calls it before its own members go.
    void StopWorker();
    // One turn of the worker: the delay, the download, the report, the next request.
    virtual void Step();

private:
    void Run();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::wstring m_url;
    std::wstring m_agent;
    std::deque<std::pair<std::wstring, std::wstring>> m_queue;
    CWebGrab m_fetcher;
    std::wstring m_result;
    bool m_busy = false;
    bool m_stop = false;
    std::atomic<bool> m_cancel{false};
    std::atomic<unsigned> m_startDelay{0};
    std::thread m_worker;
};
