#pragma once

// Publication of what an element built as params of the skin's model, named by the element's
// "id", ".", and the property word. A property is made only when the model's referenced-id set
// holds its name; the first failed publication ends those of the same publisher.

#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

#include <string>
#include <type_traits>

namespace Vantry::AppEngine {

// How a published param is described before the element's own info attributes are read.
struct SPublishedParam
{
    const char* pName;
    unsigned int type;
    double min;
    double max;
    // ";"-separated texts of an enumeration (first value 0); null for none.
    const char* pTexts = nullptr;
    // The "%.0f" number format (used when there are no texts).
    bool numberFormat = false;
    // The full param-info reader (with ".min", ".max", ".default"); else the object-info reader.
    bool paramInfo = false;
    // The value of the first of the texts.
    int firstTextValue = 0;
    // False: no attribute of the element adjusts the description.
    bool readsInfo = true;
};

class CWidgetStatePublisher
{
public:
    CWidgetStatePublisher(CSkinUIElementsHandler& handler, const Containers::IConstNamedAttributes& attributes)
        : m_Factory(handler.GetModelFactory()), m_Attributes(attributes)
    {
        const char* pId = attributes.GetValue("id");
        if (pId)
            m_ElementId = pId;
    }

    // False once a publication failed.
    bool GetResult() const { return m_bResult; }
    bool HasId() const { return !m_ElementId.empty(); }

    // The name under which the property would be published; empty when the element has no id,
    // the model does not reference the name or a publication already failed.
    std::string GetReferencedId(const char* pProperty) const
    {
        if (!m_bResult || m_ElementId.empty())
            return {};
        std::string id = m_ElementId + "." + pProperty;
        return m_Factory.GetReferencedIds().Contains(id.c_str()) ? id : std::string();
    }

    // Makes the wrapper (make() returns a new one) when the name is referenced, describes it,
    // reads the element's info attributes for the property and registers it, writable or not.
    // The display name null gives the full id.
    template <class Make>
    void Publish(const char* pProperty, const SPublishedParam& description, double defaultValue, bool readOnly,
                 Make make)
    {
        const std::string id = GetReferencedId(pProperty);
        if (id.empty())
            return;
        auto* pWrapper = make();
        DataModel::Objects::CParamInfo& info = pWrapper->GetDescription();
        Describe(info, description, description.pName ? description.pName : id.c_str(), defaultValue);
        bool read = true;
        if (description.paramInfo)
            read = m_Factory.ReadPrefixedParamInfo(info, m_Attributes, pProperty);
        else if (description.readsInfo)
            read = m_Factory.ReadPrefixedObjectInfo(info, m_Attributes, pProperty);
        using Wrapper = std::remove_pointer_t<decltype(pWrapper)>;
        bool registered = false;
        ISkinModel& model = m_Factory.GetSkinModel();
        if constexpr (std::is_base_of_v<DataModel::Objects::ICaptureParam, Wrapper>)
        {
            if (!readOnly)
                registered = model.AddParam(id.c_str(), pWrapper, &m_Factory.GetReferencedIds(), 1);
            else
                registered = model.AddConstParam(id.c_str(), pWrapper, &m_Factory.GetReferencedIds(), 1);
        }
        else
        {
            registered = model.AddConstParam(id.c_str(), pWrapper, &m_Factory.GetReferencedIds(), 1);
        }
        m_bResult = read && registered;
    }

    // The same for a string: named by its id, its default text given, its info attributes read
    // with the property's prefix unless readsInfo is false.
    template <class Make>
    void PublishString(const char* pProperty, const char* pDefaultText, Make make, bool readsInfo = true)
    {
        const std::string id = GetReferencedId(pProperty);
        if (id.empty())
            return;
        auto* pWrapper = make();
        DataModel::Objects::CStringInfo& info = pWrapper->GetDescription();
        info.SetName(id.c_str());
        info.SetDefaultText(pDefaultText);
        const bool read = !readsInfo || m_Factory.ReadPrefixedObjectInfo(info, m_Attributes, pProperty);
        const bool registered =
            m_Factory.GetSkinModel().AddString(id.c_str(), pWrapper, &m_Factory.GetReferencedIds(), 1);
        m_bResult = read && registered;
    }

    static void Describe(DataModel::Objects::CParamInfo& info, const SPublishedParam& description, const char* pName,
                         double defaultValue)
    {
        info.SetName(pName);
        info.SetType(description.type);
        info.SetMin(description.min);
        info.SetMax(description.max);
        if (description.pTexts)
            info.SetValueToText(new DataModel::Objects::CEnumToText(description.pTexts, description.firstTextValue), true);
        else if (description.numberFormat)
            info.SetValueToText(new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"), true);
        info.SetDefault(defaultValue);
    }

private:
    CSkinModelFactory& m_Factory;
    const Containers::IConstNamedAttributes& m_Attributes;
    std::string m_ElementId;
    bool m_bResult = true;
};

} // namespace Vantry::AppEngine
