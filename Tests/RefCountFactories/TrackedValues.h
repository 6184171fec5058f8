/*
 * Lets tests follow values from construction to destruction. A CTrackedCurve enters its own
 * address in a CLifeRecord when built or copied and strikes it out in its destructor, so a double
 * destruction is reported at once and a leak stays visible in the live count. A thread that holds
 * a CAudioThreadScope has its destructions counted separately. One mutex guards the record, so
 * curves may die on several threads at once.
 */
#pragma once

#include <gtest/gtest.h>

#include "Vantry/Math/CConstantFunction.h"

#include <mutex>
#include <set>
#include <thread>

namespace RefCountTest {

// Set while the calling thread plays the audio thread.
inline thread_local bool t_bAudioThread = false;

// Scopes on one thread must not nest: the destructor clears the flag rather than restoring an
// earlier value.
class CAudioThreadScope
{
public:
    CAudioThreadScope() { t_bAudioThread = true; }
    ~CAudioThreadScope() { t_bAudioThread = false; }
    CAudioThreadScope(const CAudioThreadScope&) = delete;
    CAudioThreadScope& operator=(const CAudioThreadScope&) = delete;
};

// The life of every tracked value: which are alive, how many were made, and which thread
// destroyed them.
class CLifeRecord
{
public:
    void Made(const void* pValue)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        EXPECT_TRUE(m_Live.insert(pValue).second);
        ++m_nMade;
    }
    void Destroyed(const void* pValue)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        EXPECT_EQ(m_Live.erase(pValue), 1u) << "destroyed twice or never made";
        ++m_nDestroyed;
        // The flag is thread-local, so this reads the value of the thread running the destructor.
        if (t_bAudioThread)
            ++m_nOnAudioThread;
        m_LastDestroyer = std::this_thread::get_id();
    }
    bool IsAlive(const void* pValue) const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Live.count(pValue) != 0;
    }
    long GetLiveCount() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return static_cast<long>(m_Live.size());
    }
    long GetMadeCount() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_nMade;
    }
    long GetDestroyedCount() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_nDestroyed;
    }
    long GetDestroyedOnAudioThread() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_nOnAudioThread;
    }
    std::thread::id GetLastDestroyer() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_LastDestroyer;
    }

private:
    mutable std::mutex m_Lock;
    std::set<const void*> m_Live;
    long m_nMade = 0;
    long m_nDestroyed = 0;
    long m_nOnAudioThread = 0;
    std::thread::id m_LastDestroyer;
};

// A flat curve whose copies and destruction are recorded.
class CTrackedCurve : public Vantry::Math::CConstantFunction
{
public:
    CTrackedCurve(double value, CLifeRecord& record) : CConstantFunction(value), m_record(record) { m_record.Made(this); }
    // IFunction is a virtual base, so this most derived class has to initialise it. The copy then
    // reports to the same record as its source.
    CTrackedCurve(const CTrackedCurve& other) : IFunction(), CConstantFunction(other), m_record(other.m_record)
    {
        m_record.Made(this);
    }
    CTrackedCurve& operator=(const CTrackedCurve&) = delete;
    ~CTrackedCurve() override { m_record.Destroyed(this); }
    Vantry::Math::IFunction* Clone() const override { return new CTrackedCurve(*this); }

private:
    // Clones share this reference, so the record must outlive them too.
    CLifeRecord& m_record;
};

} // namespace RefCountTest
