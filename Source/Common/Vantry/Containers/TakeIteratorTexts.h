#pragma once

#include "Vantry/Containers/IConstValueIterator.h"

#include <memory>
#include <string>
#include <vector>

namespace Vantry::Containers {

// The texts of a new iterator, copied in order (a null text as ""), so that the caller may
// change what it iterated; the iterator is deleted. None for a null iterator.
inline std::vector<std::string> TakeIteratorTexts(IConstValueIterator<const char*>* pIterator)
{
    std::vector<std::string> texts;
    const std::unique_ptr<IConstValueIterator<const char*>> pOwned(pIterator);
    if (!pOwned)
        return texts;
    for (pOwned->Begin(); !pOwned->IsEnd(); pOwned->Next())
        texts.emplace_back(pOwned->GetValue() ? pOwned->GetValue() : "");
    return texts;
}

} // namespace Vantry::Containers
