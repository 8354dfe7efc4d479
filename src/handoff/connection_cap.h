#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

// Keeps a server's open connections within a cap. Past the cap the connections that cost the
// least to lose are closed first: those already closing, then those waiting idle for a request
// (the longest waiting first), then those inside a request that is slow to arrive; a connection
// whose answer is being made or written is never closed here. So a client that connects is always
// served, however many idle connections others hold open.
//
// Each connection owns a Slot and tells it its phase; the cap is told of every new connection on
// the accepting thread. Phases are atomics, so a connection's own thread marks them without a
// lock; the list of slots is locked only when a connection comes or goes.
class ConnectionCap {
public:
    enum class Phase : std::uint8_t { Closing, Idle, Reading, Busy };

    class Slot {
    public:
        Slot() = default;
        ~Slot(); // leaves the cap
        // `close` is called on the accepting thread when the connection is to go; it must only
        // hand the closing to the connection's own thread (the connection may be gone by then).
        // Set before the connection is admitted.
        void setClose(std::function<void()> close) { m_close = std::move(close); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        // Idle starts the waiting time; Reading keeps it, so a request that trickles in stays as
        // old as the wait it began with.
        void setPhase(Phase phase);
        Phase phase() const { return m_phase.load(std::memory_order_relaxed); }

    private:
        friend class ConnectionCap;
        std::function<void()> m_close;
        std::atomic<Phase> m_phase{Phase::Idle};
        std::atomic<std::int64_t> m_since{0};
        bool m_evicted = false; // under the cap's lock
        ConnectionCap* m_cap = nullptr;
        std::list<Slot*>::iterator m_entry;
    };

    explicit ConnectionCap(std::size_t cap) : m_cap(cap) {}
    ConnectionCap(const ConnectionCap&) = delete;
    ConnectionCap& operator=(const ConnectionCap&) = delete;

    // A new connection, its phase already set: counted, and if that passes the cap, others are
    // closed.
    void admit(Slot& slot);
    // Closes the one connection that costs least to lose, if any may be closed (used when the
    // system has no descriptor left for a new connection). Whether one was found.
    bool evictOne();
    // Open connections that are not yet being closed by the cap.
    std::size_t open() const;
    std::size_t cap() const { return m_cap; }

private:
    static std::int64_t now();
    // The slot that costs least to lose, marked as evicted; null when none may be closed.
    Slot* chooseLocked(const Slot* spare);

    const std::size_t m_cap;
    mutable std::mutex m_mutex;
    std::list<Slot*> m_slots;
    std::size_t m_evicted = 0;
};

// The cap for a server that allows `wanted` connections, lowered to what the process's descriptor
// limit leaves after the descriptors the rest of the program needs.
std::size_t connectionCapFor(std::size_t wanted);
