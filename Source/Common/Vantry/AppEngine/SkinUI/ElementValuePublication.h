#pragma once

// Publication of one value of a built element as a param of the skin's model: made only when
// the element has an id and the skin refers to the full name, described (name, range, default,
// then the element's own info attributes, then the type and value texts) and registered, owned
// by the model, writable or read-only after the wrapper's kind.

#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

#include <string>
#include <type_traits>

namespace Vantry::AppEngine {

struct SElementValueShape
{
    unsigned int type;
    double min;
    double max;
    // ";"-separated value texts (first value 0), or null.
    const char* pTexts = nullptr;
    // The element's attributes that describe the value further: none, the object info of the
    // name, or the full param info of the name (with ".min", ".max", ".default").
    enum EInfoReader
    {
        kNoInfo,
        kObjectInfo,
        kParamInfo,
    } infoReader = kNoInfo;
};

// "<id>." + suffix, or empty without an id.
inline std::string ElementValueName(const Containers::IConstNamedAttributes& attributes, const std::string& suffix)
{
    const char* pId = attributes.GetValue("id");
    if (!pId || !*pId)
        return {};
    return std::string(pId) + "." + suffix;
}

// True when nothing was to be made; else the AND of the info reading and the registration.
// make() returns the new wrapper; it is called only when the value is published.
template <class Make>
bool PublishElementValue(CSkinUIElementsHandler& handler, const Containers::IConstNamedAttributes& attributes,
                         const std::string& suffix, const SElementValueShape& shape, const std::string& infoName,
                         double defaultValue, Make make)
{
    const std::string id = ElementValueName(attributes, suffix);
    CSkinModelFactory& factory = handler.GetModelFactory();
    if (id.empty() || !factory.GetReferencedIds().Contains(id.c_str()))
        return true;
    auto* pWrapper = make();
    DataModel::Objects::CParamInfo& info = pWrapper->GetDescription();
    info.SetName(id.c_str());
    info.SetMin(shape.min);
    info.SetMax(shape.max);
    info.SetDefault(defaultValue);
    bool read = true;
    if (shape.infoReader == SElementValueShape::kObjectInfo)
        read = factory.ReadPrefixedObjectInfo(info, attributes, infoName.c_str());
    else if (shape.infoReader == SElementValueShape::kParamInfo)
        read = factory.ReadPrefixedParamInfo(info, attributes, infoName.c_str());
    info.SetType(shape.type);
    if (shape.pTexts)
        info.SetValueToText(new DataModel::Objects::CEnumToText(shape.pTexts, 0), true);
    using Wrapper = std::remove_pointer_t<decltype(pWrapper)>;
    ISkinModel& model = factory.GetSkinModel();
    bool registered = false;
    if constexpr (std::is_base_of_v<DataModel::Objects::ICaptureParam, Wrapper>)
        registered = model.AddParam(id.c_str(), pWrapper, &factory.GetReferencedIds(), 1);
    else
        registered = model.AddConstParam(id.c_str(), pWrapper, &factory.GetReferencedIds(), 1);
    return read && registered;
}

} // namespace Vantry::AppEngine
