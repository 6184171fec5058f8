#pragma once

#include <type_traits>
#include <utility>

namespace Vantry::Core {

// Owns one T, constructed with the holder and destroyed with it. Used as the first base
// of a class that must build an object before its other bases, which refer to it.
template <class T>
class THolder
{
public:
    THolder() = default;

    template <class... Args>
        requires(sizeof...(Args) > 0 && !(sizeof...(Args) == 1 && (std::is_base_of_v<THolder, std::remove_cvref_t<Args>> && ...)))
    explicit THolder(Args&&... args) : m_held(std::forward<Args>(args)...)
    {
    }

    T& GetHeld() { return m_held; }
    const T& GetHeld() const { return m_held; }

private:
    T m_held{};
};

} // namespace Vantry::Core
