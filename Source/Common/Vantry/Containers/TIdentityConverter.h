#pragma once

namespace Vantry::Containers {

// Element converter of the vector adapters: hands a concrete element C out as its interface I.
template <class I, class C>
struct TIdentityConverter {
    static I& Convert(C& element) { return element; }
    static const I& Convert(const C& element) { return element; }
};

} // namespace Vantry::Containers
