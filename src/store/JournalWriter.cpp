#include "store/JournalWriter.h"

namespace karolix {

JournalWriter::JournalWriter(Journal& journal) : m_journal(journal)
{
    m_thread = std::thread([this] { run(); });
}

JournalWriter::~JournalWriter()
{
    flush();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void JournalWriter::add(JournalEntry&& entry)
{
    if (m_group.empty())
        m_since.start();
    m_group.push_back(std::move(entry));
    ++m_added;
    if (int(m_group.size()) >= GroupSize || m_since.elapsed() >= GroupMs)
        flush();
}

void JournalWriter::flush()
{
    if (m_group.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handed.push_back(std::move(m_group));
    }
    m_group = {};
    m_changed.notify_all();
}

void JournalWriter::throwIfFailed() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

qint64 JournalWriter::committed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    throwIfFailed();
    return m_committed;
}

void JournalWriter::waitCommitted(qint64 count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_committed >= count || m_failure; });
    throwIfFailed();
}

void JournalWriter::finish()
{
    flush();
    waitCommitted(m_added);
}

void JournalWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return !m_handed.empty() || m_stopping; });
        if (m_handed.empty() || m_failure)
            return; // stopping, with everything handed committed, or nothing more can be
        std::vector<JournalEntry> group = std::move(m_handed.front());
        m_handed.pop_front();
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_journal.append(group);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure)
            m_failure = failure;
        else
            m_committed += qint64(group.size());
        m_changed.notify_all();
    }
}

} // namespace karolix
