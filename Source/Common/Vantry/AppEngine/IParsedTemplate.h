#pragma once

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::AppEngine {

class IParsedTemplateInstance;
class IParserElementHandler;

// A recorded element body.
class IParsedTemplate
{
public:
    // A new instance (owned by the caller, deleted before the template) whose parameters are
    // the template's defaults overwritten and extended by the given attributes. The handler
    // (not owned) receives the replayed elements; nothing is replayed yet.
    virtual IParsedTemplateInstance* InstantiateTemplate(const Containers::IConstNamedAttributes& attributes,
                                                         IParserElementHandler* pHandler) = 0;
    // The number of instances made from the template that still exist.
    virtual int GetInstancesCount() const = 0;
    virtual ~IParsedTemplate() = default;
};

} // namespace Vantry::AppEngine
