#include "Vantry/Audio/MIDI/SortMIDIEventsByTime.h"

#include <utility>

namespace Vantry::Audio::MIDI {

namespace {

// Runs sorted by insertion before merging.
constexpr int kRun = 24;
// Payloads of the stack merge buffer: merges whose shorter side fits go through it.
constexpr int kBuffer = 512;

inline SMIDIEventPayload& At(CMIDIEvent* events, int index)
{
    return events[index].GetPayload();
}

inline double TimeAt(CMIDIEvent* events, int index)
{
    return events[index].GetPayload().time;
}

// Binary insertion sort of [first, last): each event goes after every earlier one whose time
// is not above its own.
void InsertionSort(CMIDIEvent* events, int first, int last)
{
    for (int i = first + 1; i < last; ++i) {
        const SMIDIEventPayload moving = At(events, i);
        if (!(moving.time < TimeAt(events, i - 1)))
            continue;
        int low = first;
        int high = i - 1;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (moving.time < TimeAt(events, mid))
                high = mid;
            else
                low = mid + 1;
        }
        for (int j = i; j > low; --j)
            At(events, j) = At(events, j - 1);
        At(events, low) = moving;
    }
}

void Reverse(CMIDIEvent* events, int first, int last)
{
    while (first < --last) {
        std::swap(At(events, first), At(events, last));
        ++first;
    }
}

// Rotates [first, last) so that middle comes first; answers the new position of first.
int Rotate(CMIDIEvent* events, int first, int middle, int last)
{
    Reverse(events, first, middle);
    Reverse(events, middle, last);
    Reverse(events, first, last);
    return first + (last - middle);
}

// First index in [first, last) whose time is not below time.
int LowerBound(CMIDIEvent* events, int first, int last, double time)
{
    while (first < last) {
        const int mid = first + (last - first) / 2;
        if (TimeAt(events, mid) < time)
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

// First index in [first, last) whose time is above time.
int UpperBound(CMIDIEvent* events, int first, int last, double time)
{
    while (first < last) {
        const int mid = first + (last - first) / 2;
        if (time < TimeAt(events, mid))
            last = mid;
        else
            first = mid + 1;
    }
    return first;
}

// Merges the sorted runs [first, middle) and [middle, last), the left run winning ties. A
// shorter side that fits the buffer is merged through it; otherwise the runs are split around
// a rotation into two smaller merges (the shorter half recursing, the other looping).
void Merge(CMIDIEvent* events, int first, int middle, int last, SMIDIEventPayload* buffer)
{
    while (first < middle && middle < last) {
        if (!(TimeAt(events, middle) < TimeAt(events, middle - 1)))
            return;
        const int left = middle - first;
        const int right = last - middle;
        if (left <= right && left <= kBuffer) {
            for (int i = 0; i < left; ++i)
                buffer[i] = At(events, first + i);
            int from = 0;
            int next = middle;
            int out = first;
            while (from < left && next < last) {
                if (TimeAt(events, next) < buffer[from].time)
                    At(events, out++) = At(events, next++);
                else
                    At(events, out++) = buffer[from++];
            }
            while (from < left)
                At(events, out++) = buffer[from++];
            return;
        }
        if (right <= kBuffer) {
            for (int i = 0; i < right; ++i)
                buffer[i] = At(events, middle + i);
            int from = right - 1;
            int next = middle - 1;
            int out = last - 1;
            while (from >= 0 && next >= first) {
                if (buffer[from].time < TimeAt(events, next))
                    At(events, out--) = At(events, next--);
                else
                    At(events, out--) = buffer[from--];
            }
            while (from >= 0)
                At(events, out--) = buffer[from--];
            return;
        }
        int cutLeft;
        int cutRight;
        if (left > right) {
            cutLeft = first + left / 2;
            cutRight = LowerBound(events, middle, last, TimeAt(events, cutLeft));
        } else {
            cutRight = middle + right / 2;
            cutLeft = UpperBound(events, first, middle, TimeAt(events, cutRight));
        }
        const int newMiddle = Rotate(events, cutLeft, middle, cutRight);
        // Recurse into the smaller part so the depth stays logarithmic.
        if (newMiddle - first < last - newMiddle) {
            Merge(events, first, cutLeft, newMiddle, buffer);
            first = newMiddle;
            middle = cutRight;
        } else {
            Merge(events, newMiddle, cutRight, last, buffer);
            last = newMiddle;
            middle = cutLeft;
        }
    }
}

} // namespace

void SortMIDIEventsByTime(CMIDIEvent* events, int count)
{
    if (!events || count < 2)
        return;
    for (int first = 0; first < count; first += kRun)
        InsertionSort(events, first, first + kRun < count ? first + kRun : count);
    if (count <= kRun)
        return;
    SMIDIEventPayload buffer[kBuffer];
    for (long long width = kRun; width < count; width *= 2) {
        for (long long first = 0; first + width < count; first += 2 * width) {
            const long long middle = first + width;
            const long long last = count - middle > width ? middle + width : count;
            Merge(events, static_cast<int>(first), static_cast<int>(middle), static_cast<int>(last), buffer);
        }
    }
}

} // namespace Vantry::Audio::MIDI
