// Fresh memory backed on helper threads: each helper takes the next 2 MiB of the front range and asks
// the kernel to back it as if written.
#include "platform/PageWarmer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace qv {

namespace {

constexpr std::uintptr_t kWarmStep = std::uintptr_t{2} << 20;

}  // namespace

bool PageWarmer::supported() {
    static const bool able = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page <= 0) return false;
        void* probe = ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (probe == MAP_FAILED) return false;
        const bool ok = ::madvise(probe, static_cast<std::size_t>(page), MADV_POPULATE_WRITE) == 0;
        ::munmap(probe, static_cast<std::size_t>(page));
        return ok;
    }();
    return able;
}

PageWarmer::PageWarmer(unsigned helpers) {
    if (!supported()) return;
    for (unsigned i = 0; i < helpers; ++i) helpers_.emplace_back([this] { run(); });
}

PageWarmer::~PageWarmer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

void PageWarmer::add(const void* begin, std::size_t bytes) {
    if (helpers_.empty() || !begin || bytes == 0) return;
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    {
        std::lock_guard lock(mutex_);
        ranges_.emplace_back(first, first + bytes);
    }
    wake_.notify_all();
}

void PageWarmer::run() {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !ranges_.empty(); });
        if (stopping_) return;
        // The next piece of the front range: up to the next 2 MiB boundary, on whole pages.
        auto& [begin, end] = ranges_.front();
        const std::uintptr_t from = begin & ~(page - 1);
        const std::uintptr_t to = std::min(end, (from + kWarmStep) & ~(kWarmStep - 1));
        begin = to;
        if (begin >= end) ranges_.pop_front();
        lock.unlock();
        // Failure (a range unmapped meanwhile, memory short) leaves the pages to be backed when written.
        ::madvise(reinterpret_cast<void*>(from), ((to - from) + page - 1) & ~(page - 1), MADV_POPULATE_WRITE);
        lock.lock();
    }
}

}  // namespace qv
