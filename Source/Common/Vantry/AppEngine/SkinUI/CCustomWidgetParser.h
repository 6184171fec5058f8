#pragma once

#include "Vantry/AppEngine/SkinUI/ICustomWidgetFactory.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TOwnership.h"

namespace Vantry::AppEngine {

class CSkinUIElementsHandler;

// One registered custom widget tag: the factory (deleted with the parser when owned), the
// handler it builds for, and the tag.
class CCustomWidgetParser
{
public:
    CCustomWidgetParser(const char* pTag, const ICustomWidgetFactory* pFactory, bool owned,
                        CSkinUIElementsHandler* pHandler);
    ~CCustomWidgetParser() = default;

    CCustomWidgetParser(const CCustomWidgetParser&) = delete;
    CCustomWidgetParser& operator=(const CCustomWidgetParser&) = delete;

    const char* GetTag() const { return m_Tag.GetString(); }
    const ICustomWidgetFactory* GetFactory() const { return m_Factory.Get(); }

    // Build pass: the element's text attributes, then a widget from the factory; false when it
    // makes none. A widget made is not hosted yet: it is destroyed and the element is not
    // handled.
    bool OnElementStart(const Containers::IConstNamedAttributes& attributes);
    // Pre-parse pass: true when the factory makes a widget (destroyed at once).
    bool OnPreParseElementStart(const Containers::IConstNamedAttributes& attributes);

private:
    Core::TOwnership<const ICustomWidgetFactory> m_Factory;
    CSkinUIElementsHandler* m_pHandler;
    Core::CCharString m_Tag;
};

} // namespace Vantry::AppEngine
