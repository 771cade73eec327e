#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace karolix {

// Pieces of work done by a few threads of their own and handed back in the order they were given, so that what
// comes of them keeps the order of the input: the output and the journal of a batch, the rows of a codes file. At most
// `inFlight` pieces wait or are being worked on: the giver is held back, and memory stays bounded whatever the length
// of the input.
template <typename Piece> class OrderedWorkers
{
public:
    OrderedWorkers(int threads, int inFlight, std::function<void(Piece&)> work)
        : m_work(std::move(work)), m_inFlight(inFlight)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    ~OrderedWorkers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // Whether another piece may be given without waiting for the oldest.
    bool full() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_queue.size()) >= m_inFlight;
    }
    bool empty() const
    {
        std::lock_guard lock(m_mutex);
        return m_queue.empty();
    }

    void give(std::unique_ptr<Piece> piece)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({std::move(piece), false, false});
        }
        m_wake.notify_all();
    }

    // The oldest piece once its work is done; nullptr when none was given.
    std::unique_ptr<Piece> takeOldest()
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.empty())
            return nullptr;
        m_doneWake.wait(lock, [this] { return m_queue.front().done; });
        std::unique_ptr<Piece> piece = std::move(m_queue.front().piece);
        m_queue.pop_front();
        return piece;
    }

private:
    struct Entry
    {
        std::unique_ptr<Piece> piece;
        bool started;
        bool done;
    };

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            Entry* next = nullptr;
            m_wake.wait(lock, [&] {
                if (m_closing)
                    return true;
                for (Entry& entry : m_queue) {
                    if (!entry.started) {
                        next = &entry;
                        return true;
                    }
                }
                return false;
            });
            if (!next)
                return;
            next->started = true;
            Piece* piece = next->piece.get();
            lock.unlock();
            m_work(*piece);
            lock.lock();
            // The deque may have moved its entries meanwhile; the piece itself has not.
            for (Entry& entry : m_queue) {
                if (entry.piece.get() == piece)
                    entry.done = true;
            }
            m_doneWake.notify_all();
        }
    }

    std::function<void(Piece&)> m_work;
    const int m_inFlight;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_doneWake;
    std::deque<Entry> m_queue;
    std::vector<std::thread> m_threads;
    bool m_closing = false;
};

} // namespace karolix
