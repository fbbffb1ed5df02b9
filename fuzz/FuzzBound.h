#pragma once
// The work one fuzz input may take. Every target runs each input under a FuzzBound, which
// ends the run with a report and abort() (so libFuzzer keeps the input as a crash, and the
// corpus replay fails) when the input takes more than kCpuSeconds of processor time (or the
// target's own smaller bound), asks
// for more than kMegabytes in one allocation, or holds more than kMegabytes of heap more
// than when it started. The heap is watched through the sanitizer's allocation hooks, so
// only in sanitizer builds; the time bound holds everywhere.
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define QV_FUZZ_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_FUZZ_HEAP_HOOKS 1
#endif
#endif

#ifdef QV_FUZZ_HEAP_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace fuzzbound {

inline constexpr int kCpuSeconds = 10;
inline constexpr std::int64_t kMegabytes = 512;
inline constexpr std::int64_t kLimitBytes = kMegabytes << 20;

inline std::atomic<std::int64_t> g_live{0};   // heap bytes allocated less freed, since the hooks went in
inline std::atomic<std::int64_t> g_start{0};  // g_live when the running input began
inline std::atomic<bool> g_active{false};

[[noreturn]] inline void Fail(const char* what) {
    // No allocation here: this may run inside an allocation.
    (void)!::write(2, what, __builtin_strlen(what));
    std::abort();
}

#ifdef QV_FUZZ_HEAP_HOOKS
inline void OnMalloc(const volatile void*, size_t size) {
    const std::int64_t live = g_live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    if (!g_active.load(std::memory_order_relaxed)) return;
    if (static_cast<std::int64_t>(size) > kLimitBytes || live - g_start.load() > kLimitBytes)
        Fail("\n==fuzz bound== the input holds more than 512 MB of heap\n");
}
inline void OnFree(const volatile void* p) {
    if (p) g_live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
}
#endif

inline void OnTimeUp(int) {
    Fail("\n==fuzz bound== the input took more processor time than its bound\n");
}

class FuzzBound {
public:
    explicit FuzzBound(int cpuSeconds = kCpuSeconds) {
        static const bool installed = [] {
#ifdef QV_FUZZ_HEAP_HOOKS
            __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif
            std::signal(SIGPROF, OnTimeUp);
            return true;
        }();
        (void)installed;
        g_start = g_live.load();
        g_active = true;
        SetTimer(cpuSeconds);
    }
    ~FuzzBound() {
        SetTimer(0);
        g_active = false;
    }
    FuzzBound(const FuzzBound&) = delete;
    FuzzBound& operator=(const FuzzBound&) = delete;

private:
    static void SetTimer(int seconds) {
        itimerval t{};
        t.it_value.tv_sec = seconds;
        ::setitimer(ITIMER_PROF, &t, nullptr);
    }
};

}  // namespace fuzzbound

using fuzzbound::FuzzBound;
