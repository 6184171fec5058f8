/*
 * Carries a hosted plug-in's parameter events from whichever thread reports them to the thread of
 * one change invoker. Without an invoker a report notifies its listeners at once; with one it is
 * folded into the parameter's atomic word and Wake posts a command, unless one is already pending.
 * That command walks the parameters and turns each word back into an ordered run of notifications.
 * Clearing the invoker fires what is still recorded on the clearing thread.
 */
#include "Vantry/Audio/PluginHost/CHostedParamChanges.h"

#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::Audio::PluginHost {

namespace {

// Bit 0 is a value change, bit 1 the capture state after the latest edge, and the bits from 8 up
// count the edges. A begin, a value change and an end recorded from idle give 0x201: two edges,
// not capturing, value changed.
constexpr std::uint32_t kValueRecorded = 1u << 0;
constexpr std::uint32_t kCaptureRecorded = 1u << 1;
constexpr int kEdgesShift = 8;

std::uint32_t RecordedEdges(std::uint32_t word)
{
    return word >> kEdgesShift;
}

} // namespace

// A wake of the invoker: fires the recorded changes while the collection lives; destroyed unrun
// (the invoker dropped it), it re-arms the wake.
class CHostedParamChanges::CWakeCommand : public virtual Core::ICommand
{
public:
    CWakeCommand(System::CLivenessToken::CShare share, CHostedParamChanges& changes)
        : m_Share(std::move(share)), m_Changes(changes)
    {
    }
    CWakeCommand(const CWakeCommand&) = delete;
    CWakeCommand& operator=(const CWakeCommand&) = delete;
    ~CWakeCommand() override
    {
        // Without this the pending flag would stay set and Wake would return early on every later
        // report.
        if (!m_bRan)
            m_Share.RunIfAlive([this] { m_Changes.Rearm(); });
    }

    void Execute() override
    {
        // Set before the run, so that the destructor does not re-arm a second time and wipe out a
        // pending flag set by a newer report.
        m_bRan = true;
        m_Share.RunIfAlive([this] { m_Changes.FireRecorded(); });
    }

private:
    System::CLivenessToken::CShare m_Share;
    // Touched only while the token lives.
    CHostedParamChanges& m_Changes;
    bool m_bRan = false;
};

void CHostedParamEvents::ValueChanged()
{
    if (m_pOwner == nullptr || !m_pOwner->DefersChanges())
    {
        m_ValueChanged.Notify();
        return;
    }
    // The bit must be in place before Wake looks at the pending flag. FireRecorded clears that
    // flag before it reads the words, so a report that finds a wake pending is still picked up by
    // that wake's walk.
    m_Recorded.fetch_or(kValueRecorded, std::memory_order_acq_rel);
    m_pOwner->Wake();
}

void CHostedParamEvents::CaptureBegan()
{
    if (m_pOwner == nullptr || !m_pOwner->DefersChanges())
    {
        // The state is kept even when nothing is deferred: if an invoker is set in the middle of a
        // gesture, RecordEdge then sees the coming end as a real change of state.
        m_Recorded.fetch_or(kCaptureRecorded, std::memory_order_acq_rel);
        m_BeginCapture.Notify();
        return;
    }
    RecordEdge(true);
}

void CHostedParamEvents::CaptureEnded()
{
    if (m_pOwner == nullptr || !m_pOwner->DefersChanges())
    {
        m_Recorded.fetch_and(~kCaptureRecorded, std::memory_order_acq_rel);
        m_EndCapture.Notify();
        return;
    }
    RecordEdge(false);
}

void CHostedParamEvents::RecordEdge(bool begin)
{
    std::uint32_t word = m_Recorded.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    // A failed exchange reloads the word, so the state test and the edge count are worked out
    // again from the newest value.
    do
    {
        // A begin while capturing or an end while idle adds nothing. The recorded edges therefore
        // strictly alternate, which lets FireRecorded rebuild them from a count and the final
        // state alone.
        if (((word & kCaptureRecorded) != 0) == begin)
            return;
        // With 64 edges recorded the next one makes 65, which is cut to 63; the parity stays the
        // same, so the first edge is still worked out correctly.
        std::uint32_t edges = RecordedEdges(word) + 1;
        // The edges alternate: dropping the oldest pair keeps the order of the others.
        if (edges > kMaxRecordedGestureEdges)
            edges -= 2;
        next = (word & kValueRecorded) | (begin ? kCaptureRecorded : 0u) | (edges << kEdgesShift);
    } while (!m_Recorded.compare_exchange_weak(word, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    m_pOwner->Wake();
}

void CHostedParamEvents::FireRecorded()
{
    // The capture state stays: it is the state the next edge is compared with.
    const std::uint32_t word = m_Recorded.fetch_and(kCaptureRecorded, std::memory_order_acq_rel);
    const bool value = (word & kValueRecorded) != 0;
    const std::uint32_t edges = RecordedEdges(word);
    if (edges == 0)
    {
        if (value)
            m_ValueChanged.Notify();
        return;
    }
    // The last edge leaves the recorded capture state; they alternate back to the first.
    const bool endsCapturing = (word & kCaptureRecorded) != 0;
    // An odd count starts with the kind of edge it ends with, an even count with the other kind.
    // Three edges that end capturing are begin, end, begin; two are end, begin, so the walk starts
    // with an end.
    bool begin = (edges % 2 == 1) == endsCapturing;
    // A leading end closes a gesture whose begin was fired earlier, so the value change goes out
    // before it, still inside that gesture.
    if (value && !begin)
        m_ValueChanged.Notify();
    for (std::uint32_t i = 0; i < edges; ++i, begin = !begin)
    {
        if (!begin)
        {
            m_EndCapture.Notify();
            continue;
        }
        m_BeginCapture.Notify();
        if (value)
            m_ValueChanged.Notify();
    }
}

CHostedParamChanges::~CHostedParamChanges()
{
    // Neither the Execute nor the destructor of a command still queued reaches the collection
    // after this.
    m_Liveness.Kill();
}

void CHostedParamChanges::AddParamEvents(CHostedParamEvents& events)
{
    events.m_pOwner = this;
    // Only the address is kept, and FireRecorded walks the vector without a lock, so parameters
    // must be added before reports start.
    m_Params.push_back(&events);
}

bool CHostedParamChanges::SetChangeInvoker(System::IThreadInvoker* pInvoker, const void* pSetter)
{
    // A null invoker is a request to clear. The result is true even when another setter holds the
    // invoker, which then stays in place.
    if (pInvoker == nullptr)
    {
        ClearChangeInvoker(pSetter);
        return true;
    }
    std::lock_guard<std::mutex> guard(m_SetterLock);
    // The first setter keeps its place until it clears; the same setter may replace its own
    // invoker.
    if (m_pSetter != nullptr && m_pSetter != pSetter)
        return false;
    m_pSetter = pSetter;
    m_pInvoker.store(pInvoker, std::memory_order_release);
    return true;
}

void CHostedParamChanges::ClearChangeInvoker(const void* pSetter)
{
    {
        // The inner scope lets go of the lock before FireRecorded, so listeners run without it and
        // may call back into the setter methods.
        std::lock_guard<std::mutex> guard(m_SetterLock);
        if (m_pSetter != pSetter)
            return;
        m_pSetter = nullptr;
        m_pInvoker.store(nullptr, std::memory_order_release);
    }
    // What was recorded for the invoker fires here.
    FireRecorded();
}

void CHostedParamChanges::Wake()
{
    // The load spares the exchange when a wake is already pending; the exchange lets just one of
    // several racing reports go on to post.
    if (m_bWakePending.load(std::memory_order_acquire) || m_bWakePending.exchange(true, std::memory_order_acq_rel))
        return;
    // The invoker may have been cleared since the report checked for it. In that case, or when the
    // invoker refuses the command, the changes fire on the reporting thread instead of being lost.
    System::IThreadInvoker* pInvoker = m_pInvoker.load(std::memory_order_acquire);
    if (pInvoker == nullptr || !pInvoker->InvokeAsync(new CWakeCommand(m_Liveness.GetShare(), *this), true))
        FireRecorded();
}

void CHostedParamChanges::FireRecorded()
{
    // Cleared first: a change recorded during the walk wakes the invoker again.
    Rearm();
    for (CHostedParamEvents* pEvents : m_Params)
        pEvents->FireRecorded();
}

} // namespace Vantry::Audio::PluginHost
