#include "handoff/connection_cap.h"

#include <algorithm>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {
// Descriptors left to the rest of the program (database, files, the window) below the limit.
constexpr std::size_t kReservedDescriptors = 128;
constexpr std::size_t kSmallestCap = 16;
} // namespace

ConnectionCap::Slot::~Slot() {
    if (!m_cap)
        return;
    std::lock_guard lock(m_cap->m_mutex);
    m_cap->m_slots.erase(m_entry);
    if (m_evicted)
        --m_cap->m_evicted;
}

void ConnectionCap::Slot::setPhase(Phase phase) {
    if (phase == Phase::Idle || phase == Phase::Closing)
        m_since.store(ConnectionCap::now(), std::memory_order_relaxed);
    m_phase.store(phase, std::memory_order_relaxed);
}

std::int64_t ConnectionCap::now() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

void ConnectionCap::admit(Slot& slot) {
    std::vector<std::function<void()>> closes;
    {
        std::lock_guard lock(m_mutex);
        slot.m_cap = this;
        slot.m_entry = m_slots.insert(m_slots.end(), &slot);
        // The newcomer itself is spared: it is the client that must be answered.
        while (m_slots.size() - m_evicted > m_cap) {
            Slot* victim = chooseLocked(&slot);
            if (!victim)
                break;
            closes.push_back(victim->m_close);
        }
    }
    // Outside the lock: handing the closing over may drop the last hold on a connection, whose
    // slot then leaves the cap.
    for (const auto& close : closes)
        close();
}

bool ConnectionCap::evictOne() {
    std::function<void()> close;
    {
        std::lock_guard lock(m_mutex);
        Slot* victim = chooseLocked(nullptr);
        if (!victim)
            return false;
        close = victim->m_close;
    }
    close();
    return true;
}

ConnectionCap::Slot* ConnectionCap::chooseLocked(const Slot* spare) {
    Slot* chosen = nullptr;
    Phase chosenPhase = Phase::Busy;
    std::int64_t chosenSince = 0;
    for (Slot* slot : m_slots) {
        const Phase phase = slot->phase();
        if (slot == spare || slot->m_evicted || phase == Phase::Busy)
            continue;
        const std::int64_t since = slot->m_since.load(std::memory_order_relaxed);
        if (!chosen || phase < chosenPhase || (phase == chosenPhase && since < chosenSince)) {
            chosen = slot;
            chosenPhase = phase;
            chosenSince = since;
        }
    }
    if (chosen) {
        chosen->m_evicted = true;
        ++m_evicted;
    }
    return chosen;
}

std::size_t ConnectionCap::open() const {
    std::lock_guard lock(m_mutex);
    return m_slots.size() - m_evicted;
}

std::size_t connectionCapFor(std::size_t wanted) {
#ifndef _WIN32
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::size_t descriptors = std::size_t(limit.rlim_cur);
        const std::size_t room = descriptors > kReservedDescriptors + kSmallestCap
                                     ? descriptors - kReservedDescriptors
                                     : kSmallestCap;
        return std::min(wanted, room);
    }
#endif
    return wanted;
}
