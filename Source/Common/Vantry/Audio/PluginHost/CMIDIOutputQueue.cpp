/*
 * A ring of cells whose sequence numbers tell pushers and the popper whose turn it is. A push
 * claims a position, writes the payload and then publishes the sequence; a pop takes a published
 * cell and frees it for the next round.
 */
#include "Vantry/Audio/PluginHost/CMIDIOutputQueue.h"

#include <bit>
#include <cstdint>

namespace Vantry::Audio::PluginHost {

CMIDIOutputQueue::CMIDIOutputQueue(int capacity)
{
    // Masking replaces the modulo only for powers of two: capacity 5 gives 8 cells and mask 7.
    const std::size_t size = std::bit_ceil(static_cast<std::size_t>(capacity > 2 ? capacity : 2));
    m_pCells = std::make_unique<SCell[]>(size);
    for (std::size_t i = 0; i < size; ++i)
        m_pCells[i].sequence.store(i, std::memory_order_relaxed);
    m_Mask = size - 1;
}

bool CMIDIOutputQueue::Push(const MIDI::SMIDIEventPayload& payload)
{
    std::size_t position = m_PushPosition.load(std::memory_order_relaxed);
    for (;;)
    {
        SCell& cell = m_pCells[position & m_Mask];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const auto lag = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position);
        if (lag == 0)
        {
            // A failed exchange reloads position, so the loop simply tries again.
            if (m_PushPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                cell.payload = payload;
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (lag < 0)
        {
            // The cell still holds the event of the previous round: full.
            return false;
        }
        else
        {
            position = m_PushPosition.load(std::memory_order_relaxed);
        }
    }
}

bool CMIDIOutputQueue::Pop(MIDI::SMIDIEventPayload& payload)
{
    SCell& cell = m_pCells[m_PopPosition & m_Mask];
    if (cell.sequence.load(std::memory_order_acquire) != m_PopPosition + 1)
        return false;
    payload = cell.payload;
    // With 8 cells, popping position 3 stores 11, the next push position that lands in this cell.
    cell.sequence.store(m_PopPosition + m_Mask + 1, std::memory_order_release);
    ++m_PopPosition;
    return true;
}

} // namespace Vantry::Audio::PluginHost
