#pragma once

#include "store/Journal.h"

#include <QElapsedTimer>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace karolix {

// Appends for a long batch as JournalBatch does (groups of GroupSize entries, or of what a second gathered), but
// commits each group on a thread of its own: binding tens of thousands of rows and waiting for the disk to sync
// then hold up neither the lookups nor the output. The caller learns how far the journal has committed and writes
// what depends on an entry only once it has.
//
// The journal is used by that thread alone from construction until destruction. An error of an append (StoreError)
// stops the committing: every later call of committed() or waitCommitted() throws it, and no later group is
// committed.
class JournalWriter
{
public:
    static constexpr int GroupSize = JournalBatch::GroupSize;
    static constexpr int GroupMs = JournalBatch::GroupMs;

    explicit JournalWriter(Journal& journal);
    // Commits what was added and waits for it; an error is not reported here (call finish() to learn of it).
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void add(JournalEntry&& entry);
    // Hands the group gathered so far to the committing thread without waiting.
    void flush();
    // Entries added so far, and how many of them are committed (in the order added).
    qint64 added() const { return m_added; }
    // Entries handed to the committing thread so far.
    qint64 handed() const { return m_added - qint64(m_group.size()); }
    qint64 committed() const;
    // Waits until `count` entries are committed.
    void waitCommitted(qint64 count);
    // flush() and waitCommitted(added()).
    void finish();

private:
    void run();
    void throwIfFailed() const; // m_mutex held

    Journal& m_journal;
    std::vector<JournalEntry> m_group; // being gathered by the caller
    QElapsedTimer m_since;
    qint64 m_added = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<JournalEntry>> m_handed; // oldest first
    qint64 m_committed = 0;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace karolix
