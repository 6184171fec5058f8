#pragma once

#include <memory>

namespace Vantry::DataModel {

// Holds one value that a factory's GetValue handed out (the holder owns it): a text as a
// char array, an object through its virtual destructor. A null text leaves it empty.
template <class T>
class TOwnedFactoryValue;

template <>
class TOwnedFactoryValue<const char*>
{
public:
    bool Has() const { return m_pText != nullptr; }
    const char* Get() const { return m_pText.get(); }
    void Take(const char* pText) { m_pText.reset(const_cast<char*>(pText)); }
    void Reset() { m_pText.reset(); }

private:
    std::unique_ptr<char[]> m_pText;
};

template <class I>
class TOwnedFactoryValue<const I&>
{
public:
    bool Has() const { return m_pObject != nullptr; }
    const I& Get() const { return *m_pObject; }
    void Take(const I& value) { m_pObject.reset(&value); }
    void Reset() { m_pObject.reset(); }

private:
    std::unique_ptr<const I> m_pObject;
};

} // namespace Vantry::DataModel
