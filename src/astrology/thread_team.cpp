#include "astrology/thread_team.hpp"

#include <pthread.h>

#include <atomic>

namespace tavri::native {

namespace {

std::atomic<bool> forked_child{false};

void mark_forked_child() { forked_child.store(true, std::memory_order_relaxed); }

// Registered once, when the module is loaded; the handler runs in every
// child that fork() makes from then on.
const int fork_handler_registered = pthread_atfork(nullptr, nullptr, mark_forked_child);

}  // namespace

bool thread_team_allowed() {
    static_cast<void>(fork_handler_registered);
    return !forked_child.load(std::memory_order_relaxed);
}

}  // namespace tavri::native
