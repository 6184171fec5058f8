/*
 * Registers skin objects under dotted text ids and publishes, beside each value, action and group,
 * derived objects such as id + ".min", ".name" or ".value_changed". A registration wraps the
 * object through the serializer factory, enters the wrapper in m_objects, and lists the object for
 * ownership, refresh, pausing or disconnecting as its type and arguments ask. Derived objects are
 * often held back in m_deferred and made when an id below their base is asked for, or when another
 * registration could collide with them. Enable switches refreshing and pausing for the whole
 * model. Teardown must run in the order disconnect, empty the registries, destroy owned objects
 * newest first, because wrappers, links and views hold plain pointers to one another.
 */
#include "Vantry/AppEngine/CSkinModel.h"

#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/AppEngine/SkinModelWrappers.h"
#include "Vantry/Containers/TakeIteratorTexts.h"
#include "Vantry/CoreUtilities/CEventProviderMux.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureParamToStringLink.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/IDisconnectAndPause.h"
#include "Vantry/DataModel/IProxyValueUpdate.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObject.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>

namespace Vantry::AppEngine {

namespace {

namespace Objects = DataModel::Objects;

// The first segment of every derived id's suffix, any kind.
constexpr std::string_view kDerivedHeads[] = {"default", "min", "max", "unit", "name", "text_value", "capturing",
                                              "BeginCapture", "EndCapture", "meta", "value_changed", "length",
                                              "running"};

// Whether the text (the rest of an id after a registration id and '.') starts with the first
// segment of a derived id.
bool IsDerivedHead(std::string_view rest)
{
    // Without a dot find gives npos and the whole rest is the head. "meta.color" gives "meta" and
    // matches, "min" matches as it stands, and "minimum" does not, since whole segments are
    // compared.
    const std::string_view head = rest.substr(0, rest.find('.'));
    return std::find(std::begin(kDerivedHeads), std::end(kDerivedHeads), head) != std::end(kDerivedHeads);
}

using Factory = DataModel::ModelValueSerializerFactory;
namespace Wrappers = SkinModelWrappers;

// The overload is chosen by the static pointer type, so a caller picks the writable (DeSerializer)
// or the read-only (Serializer) form by the interface it passes. extra is 1 for a timer proxy, to
// whose wrapper AddValue then adds one more interface itself, and 0 otherwise.
Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::ICaptureParam* pObject, int extra)
{
    return factory.CreateParamDeSerializer(pObject, false, extra);
}

// Overload resolution picks this one for a pointer to the const interface, even when the object
// behind it could be written; AddTextValue relies on that.
Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::IConstCaptureParam* pObject, int extra)
{
    return factory.CreateParamSerializer(pObject, false, extra);
}

Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::ICaptureCurve* pObject, int extra)
{
    return factory.CreateCurveDeSerializer(pObject, false, extra);
}

Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::IConstCaptureCurve* pObject, int extra)
{
    return factory.CreateCurveSerializer(pObject, false, extra);
}

Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::ICaptureString* pObject, int extra)
{
    return factory.CreateStringDeSerializer(pObject, false, extra);
}

Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::IConstCaptureString* pObject, int extra)
{
    return factory.CreateStringSerializer(pObject, false, extra);
}

Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::ICaptureSurface* pObject, int extra)
{
    return factory.CreateSurfaceDeSerializer(pObject, false, extra);
}

Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::IConstCaptureSurface* pObject, int extra)
{
    return factory.CreateSurfaceSerializer(pObject, false, extra);
}

Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::ICaptureCustomProperty* pObject, int extra)
{
    return factory.CreatePropertyDeSerializer(pObject, false, extra);
}

Runtime::IDynamicObject* Wrap(const Factory& factory, Objects::IConstCaptureCustomProperty* pObject, int extra)
{
    return factory.CreatePropertySerializer(pObject, false, extra);
}

} // namespace

CSkinModel::CSkinModel(System::ITimerProvider* pTimerProvider, System::IThreadInvoker* pThreadInvoker,
                       DataModel::Objects::ICustomPropertyInitFactory* pContext, Core::IMessageLog* pLog)
    : m_pTimerProvider(pTimerProvider),
      m_pThreadInvoker(pThreadInvoker),
      m_metadataListeners(16),
      m_objects(pLog),
      m_persistentChangeCommand(this, &CSkinModel::NotifyPersistentChange),
      m_trackedChangeCommand(this, &CSkinModel::NotifyTrackedChange),
      m_factory(&DataModel::CDataModelPersistencyPolicy::GetInstance(), pContext)
{
    // Lets the registry reach the objects this model holds back. The pointer stays set until the
    // end of the destructor.
    m_objects.SetDeferredObjects(this);
    // The registry gets the same table that IsDerivedHead searches, so the two agree on which ids
    // count as derived. A new kind of derived object needs its first segment added to the table,
    // or the deferring logic will not recognise it.
    m_objects.SetReservedHeads(std::data(kDerivedHeads), std::size(kDerivedHeads));
}

// Clear disconnects as well; its second pass picks up what was registered while the first was
// running. The registry loses its pointer to the model last, after it has been emptied.
CSkinModel::~CSkinModel()
{
    DisconnectAll();
    Clear();
    m_objects.SetDeferredObjects(nullptr);
}

// No filter admits every id. Callers treat an id that is not admitted as a success with nothing
// entered, not as a failure.
bool CSkinModel::Admits(const ISkinModelExposure* pFilter, const char* pId)
{
    return !pFilter || pFilter->Contains(pId);
}

// Registration: enter the wrapped object when admitted, make its description objects, take
// it over, list a timer proxy, make the other derived objects, then list the other forms.
template <class C, class O>
bool CSkinModel::AddValue(const char* pId, O* pObject, ISkinModelExposure* pFilter, int ownership)
{
    // These tests look at O, the static type the public method was declared with. An object passed
    // through a plainer type is therefore not refreshed or disconnected, whatever its real class
    // is.
    constexpr bool kTimerProxy = std::is_base_of_v<Core::IRefreshTime, O>;
    constexpr bool kProxy = std::is_base_of_v<DataModel::IProxyValueUpdate, O>;
    constexpr bool kDisconnectable = std::is_base_of_v<Core::IDisconnect, O>;
    if (!pObject)
        return false;
    // The conversion to the capture interface C selects the Wrap overload and the AddDescriptions
    // overload; O is kept for the lists and for the derived objects.
    C* pCapture = pObject;
    const bool admitted = Admits(pFilter, pId);
    // Decided before the description objects are entered under the id.
    const bool deferrable = CanDefer(pId, pFilter);
    bool entered = false;
    if (admitted)
    {
        Runtime::IDynamicObject* pDynamic = Wrap(m_factory, pCapture, kTimerProxy ? 1 : 0);
        if constexpr (kTimerProxy)
        {
            // The refresh interface is added before the wrapper is entered, so nobody finds the id
            // without it. A wrapper that is not a CDynamicObject goes in without the interface.
            if (auto* pGeneral = dynamic_cast<Runtime::CDynamicObject*>(pDynamic))
                pGeneral->AddInterface(static_cast<Core::IRefreshTime*>(pObject), 0, kRefreshTimeInterfaceId);
        }
        entered = m_objects.Add(pId, pDynamic, true);
    }
    // An id refused by the filter does not end the registration, because the filter may still
    // admit an id below it, such as id + ".info". An id refused by the registry does end it: no
    // description or derived object is tried.
    const bool described = (entered || !admitted) && AddDescriptions(pId, pCapture->GetInfo(), pFilter);
    // Ownership passes also when the registration failed, so the caller must not destroy the
    // object afterwards. It is taken before the derived objects are made: Clear destroys the
    // newest first, so the views that point at this object go before it does.
    if (ownership == 1)
        Own<O>(pObject);
    if constexpr (kTimerProxy)
    {
        // Needs the entry and the descriptions but not the derived objects, so one failed derived
        // object does not stop the refreshing of a timer proxy. A plain proxy below is listed on
        // full success.
        if (entered && described)
            m_refresh.push_back(pObject);
    }
    bool result = described && AddOrDeferDerivedObjects(pId, pCapture, pObject, pFilter, deferrable);
    // The exclusion of timer proxies keeps an object that has both interfaces from being listed,
    // and then updated, twice.
    if constexpr (kProxy && !kTimerProxy)
    {
        if (result && admitted)
            m_refresh.push_back(pObject);
    }
    // An owned object is disconnected before it is destroyed, also when its id was refused:
    // it may refer to objects destroyed before it.
    if constexpr (kDisconnectable)
    {
        if (admitted && (result || ownership == 1))
            m_disconnect.push_back(pObject);
    }
    return result;
}

// Makes and enters one derived value. make runs after the filter was asked, so nothing is built
// for an unwanted id, and it may fill pHolder with a helper object that the value depends on.
template <class I, class Make>
bool CSkinModel::AddDerivedValue(const std::string& id, ISkinModelExposure* pFilter, Make make)
{
    if (!Admits(pFilter, id.c_str()))
        return true;
    // Declared before pValue on purpose: when Add fails, locals are destroyed in reverse order, so
    // the value goes before the helper it points to.
    std::unique_ptr<Core::IDestroy> pHolder;
    std::unique_ptr<I> pValue(make(pHolder));
    if (!m_objects.Add(id.c_str(), Wrap(m_factory, pValue.get(), 0), true))
        return false;
    I* pEntered = pValue.release();
    // The helper is handed over before the value to keep the same order in Clear, where the last
    // one owned is destroyed first.
    TakeOwnership(pHolder.release());
    Own<I>(pEntered);
    // A derived value gets a change event but no further derived objects, which ends the
    // recursion: "gain.min" brings "gain.min.value_changed" and no "gain.min.min".
    return AddValueChangedEntry(id.c_str(), pEntered, pFilter);
}

template <class V>
bool CSkinModel::AddValueChangedEntry(const char* pId, V* pValue, ISkinModelExposure* pFilter)
{
    // A null id is read as empty, which gives the id ".value_changed".
    std::string id(pId ? pId : "");
    id += ".value_changed";
    if (!Admits(pFilter, id.c_str()))
        return true;
    // The filter must be asked before this call, since AddEventProvider ignores the one it is
    // given. Ownership is 0 because the event is reached by reference through the value and goes
    // away with it.
    return AddEventProvider(id.c_str(), &pValue->GetValueChangedEvent(), pFilter, 0);
}

// Publishes whether a capture is running as a read-only number at id + ".capturing". Two separate
// events tell of its begin and end, and they are merged into the one change event that a value
// has.
template <class C>
bool CSkinModel::AddCaptureState(const std::string& id, C* pObject, ISkinModelExposure* pFilter)
{
    const Core::IConstCapture* pCapture = pObject;
    return AddDerivedValue<Objects::IConstCaptureParam>(
        id + ".capturing", pFilter, [&](std::unique_ptr<Core::IDestroy>& pHolder) {
            auto* pMux = new CoreUtilities::CEventProviderMux(pCapture->GetBeginCaptureEvent(),
                                                              pCapture->GetEndCaptureEvent());
            // The mux must live as long as the wrapper that reports its event, so it travels in
            // the holder and AddDerivedValue takes over both.
            pHolder.reset(new Core::TDestroyAdapter<CoreUtilities::CEventProviderMux>(pMux));
            // The wrapper takes a pointer to a non-const object, hence the cast; the method it is
            // given, IsCapturing, is const.
            auto* pWrapper = new Wrappers::CCapturing(const_cast<Core::IConstCapture*>(pCapture),
                                                      &Core::IConstCapture::IsCapturing, pMux);
            // The state is described as a number from 0 to 1. Its name is built from the id, as in
            // "gain Capturing", while other derived objects take theirs from the description.
            pWrapper->GetDescription().CopyFromParamInfo(
                Objects::CParamInfo(0, (id + " Capturing").c_str(), "", "", nullptr, 0.0, 1.0, 0.0));
            return pWrapper;
        });
}

// Publishes the two capture steps as actions. They are entered directly and not through AddAction,
// so they have no ".running", ".name" or metadata of their own.
bool CSkinModel::AddCaptureActions(const std::string& id, Core::ICapture* pCapture, ISkinModelExposure* pFilter)
{
    bool result = true;
    const std::pair<const char*, void (Core::ICapture::*)()> actions[] = {
        {".BeginCapture", &Core::ICapture::BeginCapture}, {".EndCapture", &Core::ICapture::EndCapture}};
    for (const auto& [pSuffix, pStep] : actions)
    {
        const std::string actionId = id + pSuffix;
        if (!Admits(pFilter, actionId.c_str()))
            continue;
        auto pAction = std::make_unique<Objects::CAction>(
            new Core::TCommand<Core::ICapture>(pCapture, pStep), true);
        pAction->GetDescription().SetName(pStep == &Core::ICapture::BeginCapture ? "Begin Capture" : "End Capture");
        if (!m_objects.Add(actionId.c_str(), m_factory.CreateActionObject(pAction.get(), false), true))
        {
            // The other action is still tried. The refused one is destroyed by its unique_ptr,
            // because ownership is released to the model after a successful Add.
            result = false;
            continue;
        }
        Own<Objects::CAction>(pAction.release());
    }
    return result;
}

namespace {

// The entry names of a metadata set, copied: what is done with an entry may not disturb the
// iteration. None without metadata or iterator.
std::vector<std::string> MetadataNames(const Runtime::IClonableNamedObjectsFactory* pMetadata)
{
    return pMetadata ? Containers::TakeIteratorTexts(pMetadata->CreateNamesIterator()) : std::vector<std::string>();
}

// A copy of a param's description named name + suffix.
Objects::CParamInfo DescriptionCopy(const Objects::IConstParamInfo& info, const char* pSuffix)
{
    Objects::CParamInfo copy;
    copy.CopyFromParamInfo(info);
    // Set after the copy, which would otherwise put the plain name back.
    copy.SetName((std::string(info.GetName()) + pSuffix).c_str());
    return copy;
}

// Describes a text derived from another description: for the name "Gain" and the suffix " Unit"
// the result is named "Gain Unit". The default is the text as it was when the view was made and
// does not follow later changes.
Objects::CStringInfo StringDescription(const DataModel::IConstObjectInfo& info, const char* pSuffix,
                                       const char* pDefault)
{
    Objects::CStringInfo description;
    description.SetName((std::string(info.GetName()) + pSuffix).c_str());
    description.SetDefaultText(pDefault);
    return description;
}

// A string view W of a description part, named after the description, whose change event
// is the description's.
template <class W, class... Members>
W* NewStringView(const DataModel::IConstObjectInfo& info, const char* pSuffix, const char* pDefault, Members... members)
{
    // members carries the object and its getter for a read-only view, or the object, getter and
    // setter for a writable one. The change event goes last in both cases, which every W must
    // accept.
    auto* pWrapper = new W(members..., &info.GetInfoChangedEvent());
    pWrapper->GetDescription().CopyFrom(StringDescription(info, pSuffix, pDefault));
    return pWrapper;
}

} // namespace

// Read-only views of a param's description. They read the description through its getters when
// asked, so info must outlive them, while their own descriptions are snapshots taken here.
bool CSkinModel::AddDescriptionValues(const std::string& id, const Objects::IConstParamInfo& info,
                                      ISkinModelExposure* pFilter)
{
    struct SNumber
    {
        const char* pSuffix;
        const char* pName;
        double (Objects::IConstParamInfo::*getter)() const;
    };
    const SNumber numbers[] = {
        {".default", " Default", &Objects::IConstParamInfo::GetDefault},
        {".min", " Min", &Objects::IConstParamInfo::GetMin},
        {".max", " Max", &Objects::IConstParamInfo::GetMax}};
    // The wrappers take a non-const pointer; the getters given to them here are const.
    auto* pTarget = const_cast<Objects::IConstParamInfo*>(&info);
    bool result = true;
    for (const SNumber& number : numbers)
    {
        // The call stands left of && result so that it runs for each entry even after one has
        // failed. With the operands swapped, the first failure would skip the rest.
        result = AddDerivedValue<Objects::IConstCaptureParam>(
                     id + number.pSuffix, pFilter, [&](std::unique_ptr<Core::IDestroy>&) {
                         auto* pWrapper =
                             new Wrappers::CConstParamNumber(pTarget, number.getter, &info.GetInfoChangedEvent());
                         Objects::CParamInfo& description = pWrapper->GetDescription();
                         description.CopyFromParamInfo(DescriptionCopy(info, number.pName));
                         // A limit that cannot be written has its own value as its whole range.
                         // For a param from -10 to 10, ".min" is described as -10 to -10 with
                         // default -10, and ".max" as 10 to 10 with default 10. ".default" keeps
                         // the copied range -10 to 10.
                         if (number.getter == &Objects::IConstParamInfo::GetMin)
                         {
                             description.SetMax(info.GetMin());
                             description.SetDefault(info.GetMin());
                         }
                         else if (number.getter == &Objects::IConstParamInfo::GetMax)
                         {
                             description.SetMin(info.GetMax());
                             description.SetDefault(info.GetMax());
                         }
                         return pWrapper;
                     }) &&
                 result;
    }
    // Cast to the base description because the name getter belongs to it. The same wrapper class
    // can then serve the names of actions too.
    auto* pObjectInfo = const_cast<DataModel::IConstObjectInfo*>(static_cast<const DataModel::IConstObjectInfo*>(&info));
    result = AddDerivedValue<Objects::IConstCaptureString>(id + ".unit", pFilter, [&](auto&) {
                 return NewStringView<Wrappers::CConstParamUnit>(info, " Unit", info.GetUnit(), pTarget,
                                                                 &Objects::IConstParamInfo::GetUnit);
             }) &&
             result;
    result = AddDerivedValue<Objects::IConstCaptureString>(id + ".name", pFilter, [&](auto&) {
                 return NewStringView<Wrappers::CConstObjectName>(info, " Name", info.GetName(), pObjectInfo,
                                                                  &DataModel::IConstObjectInfo::GetName);
             }) &&
             result;
    return result;
}

// The writable counterpart, used for a CCaptureParam, whose description can be changed. The views
// write through the setters straight into info, so the param itself changes.
bool CSkinModel::AddDescriptionValues(const std::string& id, Objects::CParamInfo& info, ISkinModelExposure* pFilter)
{
    // The lowest and highest finite double. They replace the copied range below, so a view of a
    // limit is not described as bound by the limits in force: with a range of 0 to 1, ".max" can
    // still be offered the value 5.
    constexpr double kLowest = -1.7976931348623157e308;
    constexpr double kHighest = 1.7976931348623157e308;
    struct SNumber
    {
        const char* pSuffix;
        const char* pName;
        double (Objects::CParamInfo::*getter)() const;
        void (Objects::CParamInfo::*setter)(double);
    };
    const SNumber numbers[] = {
        {".default", " Default", &Objects::CParamInfo::GetDefault, &Objects::CParamInfo::SetDefault},
        {".min", " Min", &Objects::CParamInfo::GetMin, &Objects::CParamInfo::SetMin},
        {".max", " Max", &Objects::CParamInfo::GetMax, &Objects::CParamInfo::SetMax}};
    bool result = true;
    for (const SNumber& number : numbers)
    {
        result = AddDerivedValue<Objects::ICaptureParam>(
                     id + number.pSuffix, pFilter, [&](std::unique_ptr<Core::IDestroy>&) {
                         auto* pWrapper = new Wrappers::CParamNumber(&info, number.getter, number.setter,
                                                                     &info.GetInfoChangedEvent());
                         Objects::CParamInfo& description = pWrapper->GetDescription();
                         description.CopyFromParamInfo(DescriptionCopy(info, number.pName));
                         description.SetMin(kLowest);
                         description.SetMax(kHighest);
                         // Calls the number's own getter on info, so the default is the value held
                         // at registration.
                         description.SetDefault((info.*number.getter)());
                         return pWrapper;
                     }) &&
                 result;
    }
    // Unlike the read-only overload, these two views are given a setter as well and are entered as
    // ICaptureString, which makes Wrap choose the writable form.
    result = AddDerivedValue<Objects::ICaptureString>(id + ".unit", pFilter, [&](auto&) {
                 return NewStringView<Wrappers::CParamUnit>(info, " Unit", info.GetUnit(), &info,
                                                            &Objects::CParamInfo::GetUnit, &Objects::CParamInfo::SetUnit);
             }) &&
             result;
    result = AddDerivedValue<Objects::ICaptureString>(id + ".name", pFilter, [&](auto&) {
                 return NewStringView<Wrappers::CObjectName>(info, " Name", info.GetName(), &info,
                                                             &Objects::CParamInfo::GetName, &Objects::CParamInfo::SetName);
             }) &&
             result;
    return result;
}

// Publishes the param formatted as text at id + ".text_value". The model's own string object holds
// the text and a link from the param fills it.
bool CSkinModel::AddTextValue(const std::string& id, Objects::IConstCaptureParam* pParam, ISkinModelExposure* pFilter)
{
    const std::string textId = id + ".text_value";
    if (!Admits(pFilter, textId.c_str()))
        return true;
    auto pString = std::make_unique<Objects::CCaptureString>();
    pString->GetDescription().SetName((std::string(pParam->GetInfo().GetName()) + " Value").c_str());
    // The const pointer makes Wrap enter the read-only form, so users of the id read the text
    // while the link writes it through pText.
    Objects::IConstCaptureString* pConst = pString.get();
    if (!m_objects.Add(textId.c_str(), Wrap(m_factory, pConst, 0), true))
        return false;
    Objects::CCaptureString* pText = pString.release();
    Own<Objects::IConstCaptureString>(pText);
    // The text is a string value with derived objects of its own, such as ".text_value.length".
    // Strings get no ".text_value", so this does not go on for ever.
    const bool result = AddDerivedObjects(textId.c_str(), pConst, pConst, pFilter);
    // Made after the string was taken over, so that Clear destroys the link before the string it
    // writes to.
    auto* pLink = new Objects::CCaptureParamToStringLink(pParam, pText);
    pLink->GetTextObject().SetContent("{text_value}");
    // Enabled after the content is set. AddPausable then pauses the link at once if the model is
    // not enabled.
    pLink->SetEnabled(true);
    AddPausable(pLink, 1);
    return result;
}

// Registers each metadata entry under id + ".meta." + name, for example "gain.meta.color". The
// entries are registrations in their own right and get derived objects, or have them deferred,
// like any other.
bool CSkinModel::AddMetadataObjects(const std::string& id, const DataModel::IConstObjectInfo& info,
                                    ISkinModelExposure* pFilter)
{
    const Runtime::IClonableNamedObjectsFactory* pMetadata = info.GetMetadata();
    bool result = true;
    for (const std::string& name : MetadataNames(pMetadata))
    {
        const std::string entryId = id + ".meta." + name;
        if (!Admits(pFilter, entryId.c_str()))
            continue;
        // pMetadata is not null here, because null metadata yields no names and the loop body does
        // not run. The call stands left of && so that a failed entry does not stop the others.
        result = AddMetadataObject(entryId.c_str(), *pMetadata, name.c_str(), pFilter) && result;
    }
    return result;
}

// The first interface the entry offers, in the order of the kinds, registered with ownership.
bool CSkinModel::AddMetadataObject(const char* pId, const Runtime::IClonableNamedObjectsFactory& metadata,
                                   const char* pName, ISkinModelExposure* pFilter)
{
    // Every Create call below is given the model's thread invoker as its context.
    void* pContext = m_pThreadInvoker;
    // The argument is a typed null pointer that serves to pass the type K to the lambda; it is not
    // read.
    auto ask = [&](auto* pKind) {
        using K = std::remove_pointer_t<decltype(pKind)>;
        // Create returns an untyped pointer. The cast holds because the type id asked for belongs
        // to the same K.
        return static_cast<K*>(metadata.Create(pName, Runtime::TTypeInfo<K>::Id(), pContext));
    };
    // For each kind the writable interface is asked for before the const one, so an entry that
    // offers both is registered as writable. The order of the kinds decides in the same way: an
    // entry that is both a param and a string becomes a param.
    if (auto* p = ask(static_cast<Objects::ICaptureParam*>(nullptr)))
        return AddParam(pId, p, pFilter, 1);
    if (auto* p = ask(static_cast<Objects::IConstCaptureParam*>(nullptr)))
        return AddConstParam(pId, p, pFilter, 1);
    if (auto* p = ask(static_cast<Objects::ICaptureString*>(nullptr)))
        return AddString(pId, p, pFilter, 1);
    if (auto* p = ask(static_cast<Objects::IConstCaptureString*>(nullptr)))
        return AddConstString(pId, p, pFilter, 1);
    if (auto* p = ask(static_cast<Objects::ICaptureCurve*>(nullptr)))
        return AddCurve(pId, p, pFilter, 1);
    if (auto* p = ask(static_cast<Objects::IConstCaptureCurve*>(nullptr)))
        return AddConstCurve(pId, p, pFilter, 1);
    if (auto* p = ask(static_cast<Objects::ICaptureSurface*>(nullptr)))
        return AddSurface(pId, p, pFilter, 1);
    if (auto* p = ask(static_cast<Objects::IConstCaptureSurface*>(nullptr)))
        return AddConstSurface(pId, p, pFilter, 1);
    if (auto* p = ask(static_cast<Objects::ICaptureCustomProperty*>(nullptr)))
        return AddCustomProperty(pId, p, pFilter, 1);
    if (auto* p = ask(static_cast<Objects::IConstCaptureCustomProperty*>(nullptr)))
        return AddConstCustomProperty(pId, p, pFilter, 1);
    // An entry that offers none of the kinds is left out and counts as a success, so unknown
    // metadata does not fail the registration of its owner.
    return true;
}

// The derived objects of a registration after its description objects, in the order of the
// kinds; each is attempted even when an earlier one failed.
template <class C, class O>
bool CSkinModel::AddDerivedObjects(const char* pId, C* pCapture, O* pObject, ISkinModelExposure* pFilter)
{
    const std::string id(pId ? pId : "");
    // Each derived object is made only when the filter admits its id, which lies under the id.
    if (const auto* pExposure = dynamic_cast<const CSkinModelExposure*>(pFilter);
        pExposure && !pExposure->MayContainIdBelow(id))
        return true;
    bool result = true;
    // The argument is evaluated before step is entered, so the objects have been attempted
    // whatever result says. One failure makes the final result false.
    auto step = [&result](bool made) { result = made && result; };
    if constexpr (std::is_base_of_v<Objects::IConstAction, O>)
    {
        // Actions have no value and no capture, so they get the running state, the name and the
        // metadata, and leave before the value steps.
        const Objects::IConstActionInfo& info = pObject->GetInfo();
        step(AddDerivedValue<Objects::IConstCaptureParam>(
            id + ".running", pFilter, [&](std::unique_ptr<Core::IDestroy>&) {
                // Its value changes with the action's running event, and its description gives it
                // the range 0 to 1.
                auto* pWrapper = new Wrappers::CActionRunning(pObject, &Objects::IConstAction::IsRunning,
                                                              &pObject->GetRunningChangedEvent());
                pWrapper->GetDescription().CopyFromParamInfo(Objects::CParamInfo(
                    0, (std::string(info.GetName()) + " Running").c_str(), "", "", nullptr, 0.0, 1.0, 0.0));
                return pWrapper;
            }));
        auto* pObjectInfo = const_cast<DataModel::IConstObjectInfo*>(static_cast<const DataModel::IConstObjectInfo*>(&info));
        step(AddDerivedValue<Objects::IConstCaptureString>(id + ".name", pFilter, [&](auto&) {
            return NewStringView<Wrappers::CConstObjectName>(info, " Name", info.GetName(), pObjectInfo,
                                                             &DataModel::IConstObjectInfo::GetName);
        }));
        step(AddMetadataObjects(id, info, pFilter));
        return result;
    }
    else
    {
        // Both tests are made on O at compile time. kConcrete needs exactly CCaptureParam; a param
        // passed through an interface or a derived type gets the read-only description views.
        constexpr bool kWritable = std::is_base_of_v<Core::ICapture, O>;
        constexpr bool kConcrete = std::is_same_v<O, Objects::CCaptureParam>;
        const auto& info = pCapture->GetInfo();
        if constexpr (std::is_same_v<C, Objects::IConstCaptureParam> || std::is_same_v<C, Objects::ICaptureParam>)
        {
            // The concrete class gives access to its changeable description, which selects the
            // overload with setters. Through an interface the const info is what there is.
            if constexpr (kConcrete)
                step(AddDescriptionValues(id, pObject->GetDescription(), pFilter));
            else
                step(AddDescriptionValues(id, info, pFilter));
            step(AddTextValue(id, pCapture, pFilter));
        }
        if constexpr (std::is_same_v<C, Objects::IConstCaptureString> || std::is_same_v<C, Objects::ICaptureString>)
        {
            // The length is computed by a small helper that holds the string pointer. The helper
            // goes into the holder because the wrapper refers to it, and the string's own change
            // event announces a new length.
            step(AddDerivedValue<Objects::IConstCaptureParam>(
                id + ".length", pFilter, [&](std::unique_ptr<Core::IDestroy>& pHolder) {
                    auto* pLength = new CStringLength{pCapture};
                    pHolder.reset(new Core::TDestroyAdapter<CStringLength>(pLength));
                    auto* pWrapper = new Wrappers::CLength(pLength, &CStringLength::GetLength,
                                                           &pCapture->GetValueChangedEvent());
                    pWrapper->GetDescription().CopyFromParamInfo(Objects::CParamInfo(
                        2, (std::string(info.GetName()) + " Length").c_str(), "", "", nullptr, 0.0, 1e16, 0.0));
                    return pWrapper;
                }));
        }
        if constexpr (kConcrete)
        {
            step(AddCaptureState(id, pObject, pFilter));
            step(AddCaptureActions(id, pObject, pFilter));
            step(AddMetadataObjects(id, info, pFilter));
        }
        else
        {
            step(AddCaptureState(id, pObject, pFilter));
            step(AddMetadataObjects(id, info, pFilter));
            if constexpr (kWritable)
                step(AddCaptureActions(id, pObject, pFilter));
        }
        // Entered last, straight from the object's own change event; the derived values above got
        // theirs in AddDerivedValue.
        step(AddValueChangedEntry(pId, pObject, pFilter));
        return result;
    }
}

// Makes the derived objects now or records how to make them. The recorded function keeps plain
// pointers to the object, so the entry must leave m_deferred before the object is destroyed;
// RemoveObject and Clear see to that.
template <class C, class O>
bool CSkinModel::AddOrDeferDerivedObjects(const char* pId, C* pCapture, O* pObject, ISkinModelExposure* pFilter,
                                          bool deferrable)
{
    if (!deferrable)
        return AddDerivedObjects(pId, pCapture, pObject, pFilter);
    // Every derived id is admitted: they are made later without the filter, which may be gone.
    m_deferred.emplace(pId, SDeferred{[this, pCapture, pObject](const std::string& id) {
                                          // The outcome is dropped, since the registration has
                                          // long returned true. CanDefer therefore looks for
                                          // clashes beforehand, while they can still be reported.
                                          // false marks an entry whose base is already in the
                                          // registry and lacks just its derived objects.
                                          AddDerivedObjects(id.c_str(), pCapture, pObject, nullptr);
                                      },
                                      false});
    return true;
}

// Deferring must give the same outcome as making everything at once. It is refused for an empty
// id, and while someone watches additions, who would otherwise see the entries late.
bool CSkinModel::CanDefer(const char* pId, const ISkinModelExposure* pFilter)
{
    if (!pId || !*pId || m_objects.AreAdditionsWatched())
        return false;
    if (pFilter)
    {
        // The filter is not kept, so it has to admit everything under the id now. A filter of
        // another class cannot be asked that question, and the objects are then made at once.
        const auto* pExposure = dynamic_cast<const CSkinModelExposure*>(pFilter);
        if (!pExposure || !pExposure->ContainsEveryIdUnder(pId))
            return false;
    }
    // What is held back under the id or a prefix is made first, as it would have been.
    MakeObjectsAt(pId);
    // MakeObjectsAt runs an entry stored under exactly this id when it is a whole registration,
    // but not when it is a set of derived objects. Such a set is made here, including one that a
    // whole registration has just left behind, which also frees the key for a new entry.
    const auto own = m_deferred.find(std::string_view(pId));
    if (own != m_deferred.end())
    {
        // Taken out of the map before it is run, because make may add or remove entries. The node
        // keeps the key and the function alive during the call.
        auto node = m_deferred.extract(own);
        node.mapped().make(node.key());
    }
    // Other objects published under the id (an attribute's object) are no obstacle; a taken
    // derived id must fail now, with its message.
    return !m_objects.HasReservedEntriesUnder(pId);
}

// Holds back a complete registration under the id, base object included, for make to carry out
// later. On false nothing was stored and the caller has to register the object itself.
bool CSkinModel::DeferObjects(const char* pId, std::function<void(const std::string&)> make)
{
    if (!pId || !*pId || !make || m_objects.AreAdditionsWatched())
        return false;
    // An id that some registration's derived object may take is entered at once.
    const std::string_view id(pId);
    // The rest after each dot is tested, not just the last. For "a.b.max.c" the rests are
    // "b.max.c", whose head "b" is not derived, and "max.c", whose head is, so the answer is
    // false.
    for (std::size_t dot = id.find('.'); dot != std::string_view::npos; dot = id.find('.', dot + 1))
        if (IsDerivedHead(id.substr(dot + 1)))
            return false;
    // Pending work at the id or a prefix comes first, since it may enter the id or something below
    // it, which the next test must see.
    MakeObjectsAt(id);
    if (m_objects.HasEntry(pId) || m_objects.HasEntriesUnder(id) || m_deferred.find(id) != m_deferred.end())
        return false;
    // true marks the entry as whole: not even the base is in the registry, so asking for the id
    // itself must carry it out.
    m_deferred.emplace(pId, SDeferred{std::move(make), true});
    return true;
}

// Shortest prefix first: making one may defer the derived objects of a metadata object
// under it, which a longer prefix then finds.
bool CSkinModel::MakeObjectsAt(std::string_view id)
{
    bool made = false;
    // Walks the prefixes of the id and stops early once nothing is held back.
    // "gain.meta.color.min" is tried as "gain", "gain.meta", "gain.meta.color" and in full. If
    // "gain" holds derived objects, the following head "meta" has them made, and "gain.meta.color"
    // may then hold its own, made because of "min".
    for (std::size_t end = id.find('.'); !m_deferred.empty(); end = id.find('.', end + 1))
    {
        const bool last = end == std::string_view::npos;
        const auto found = m_deferred.find(id.substr(0, end));
        // A whole registration is carried out for its own id and for anything below it. Derived
        // objects are made when the next segment is a derived head; asking for the base, or for an
        // unrelated id below it, leaves them held back.
        if (found != m_deferred.end() && (found->second.whole || (!last && IsDerivedHead(id.substr(end + 1)))))
        {
            auto node = m_deferred.extract(found);
            node.mapped().make(node.key());
            made = true;
        }
        // The loop has to end here: npos + 1 wraps to 0, and the search would begin again at the
        // first dot.
        if (last)
            break;
    }
    // Tells the caller whether something new was entered, so that a lookup which failed before is
    // worth repeating.
    return made;
}

// Until none is left: a metadata object made under a wanted id defers its own.
void CSkinModel::MakeObjectsUnder(const std::function<bool(std::string_view)>& wanted)
{
    // The ids are copied because make changes m_deferred, which would invalidate iterators into
    // it.
    std::vector<std::string> ids;
    do
    {
        ids.clear();
        for (const auto& entry : m_deferred)
            if (wanted(entry.first))
                ids.push_back(entry.first);
        for (const std::string& id : ids)
        {
            // Looked up again, since an earlier make in the same pass may already have carried
            // this entry out through CanDefer or MakeObjectsAt.
            const auto found = m_deferred.find(std::string_view(id));
            if (found == m_deferred.end())
                continue;
            auto node = m_deferred.extract(found);
            node.mapped().make(node.key());
        }
    } while (!ids.empty());
}

void CSkinModel::MakeAllObjects()
{
    // Begins at the front again each time, because making an entry may add others anywhere in the
    // map.
    while (!m_deferred.empty())
    {
        auto node = m_deferred.extract(m_deferred.begin());
        node.mapped().make(node.key());
    }
}

// Enters one description under id + suffix. The entry refers to info without owning it (ownership
// 0), so the described object must outlive the entry; Clear empties the registry before it
// destroys the owned objects.
bool CSkinModel::AddDescription(const char* pId, const char* pSuffix, const DataModel::Objects::IConstParamInfo& info,
                                ISkinModelExposure* pFilter)
{
    std::string id(pId ? pId : "");
    id += pSuffix;
    if (!Admits(pFilter, id.c_str()))
        return true;
    auto* pDynamic = new Runtime::CDynamicObject(1);
    pDynamic->AddInterface(new Core::TOwnership<const DataModel::Objects::IConstParamInfo>(&info, 0),
                           Runtime::kTypeIConstParamInfo.pId);
    return m_objects.Add(id.c_str(), pDynamic, true);
}

bool CSkinModel::AddDescriptions(const char* pId, const DataModel::Objects::IConstParamInfo& info,
                                 ISkinModelExposure* pFilter)
{
    return AddDescription(pId, ".info", info, pFilter);
}

bool CSkinModel::AddDescriptions(const char* pId, const DataModel::Objects::IConstCurveInfo& info,
                                 ISkinModelExposure* pFilter)
{
    // Stops at the first axis that fails, unlike the derived objects, which are all attempted. The
    // failure makes AddValue skip the derived objects too.
    return AddDescription(pId, ".x_info", info.GetXInfo(), pFilter) &&
           AddDescription(pId, ".y_info", info.GetYInfo(), pFilter);
}

// A surface has three axes, so z is described beside x and y; a refused axis ends the row here as
// well.
bool CSkinModel::AddDescriptions(const char* pId, const DataModel::Objects::IConstSurfaceInfo& info,
                                 ISkinModelExposure* pFilter)
{
    return AddDescription(pId, ".x_info", info.GetXInfo(), pFilter) &&
           AddDescription(pId, ".y_info", info.GetYInfo(), pFilter) &&
           AddDescription(pId, ".z_info", info.GetZInfo(), pFilter);
}

// This and the following forwarders hand their declared parameter type to AddValue as O, and that
// type decides about refreshing, disconnecting and derived objects. Here O is the concrete class,
// which gives ".default", ".min", ".max", ".unit" and ".name" in writable form.
bool CSkinModel::AddConcreteParam(const char* pId, DataModel::Objects::CCaptureParam* pObject,
                                  ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureParam>(pId, pObject, pFilter, ownership);
}

// Through the interface the views of the description are read-only, even if the object is a
// CCaptureParam. AddConcreteParam is the entry for writable ones.
bool CSkinModel::AddParam(const char* pId, DataModel::Objects::ICaptureParam* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureParam>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddDisconnectableParam(const char* pId, IParamWrapper* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureParam>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddParamProxy(const char* pId, IParamProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureParam>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddParamWithTimerProxy(const char* pId, IParamTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureParam>(pId, pObject, pFilter, ownership);
}

// Const kinds are entered with the read-only wrapper, while ".text_value" and the description
// views are made for them as for writable params.
bool CSkinModel::AddConstParam(const char* pId, DataModel::Objects::IConstCaptureParam* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureParam>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddDisconnectableConstParam(const char* pId, IConstParamWrapper* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureParam>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstParamProxy(const char* pId, IConstParamProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureParam>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstParamWithTimerProxy(const char* pId, IConstParamTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureParam>(pId, pObject, pFilter, ownership);
}

// Curves are described by ".x_info" and ".y_info" in place of ".info". They get capture state,
// metadata and a change event, but no number, text or length objects.
bool CSkinModel::AddCurve(const char* pId, DataModel::Objects::ICaptureCurve* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureCurve>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddCurveProxy(const char* pId, ICurveProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureCurve>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddCurveWithTimerProxy(const char* pId, ICurveTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureCurve>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstCurve(const char* pId, DataModel::Objects::IConstCaptureCurve* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureCurve>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddDisconnectableConstCurve(const char* pId, IConstCurveWrapper* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureCurve>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstCurveProxy(const char* pId, IConstCurveProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureCurve>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstCurveWithTimerProxy(const char* pId, IConstCurveTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureCurve>(pId, pObject, pFilter, ownership);
}

// Strings get ".length" in addition to capture state, metadata and a change event, but none of the
// number views a param has.
bool CSkinModel::AddString(const char* pId, DataModel::Objects::ICaptureString* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureString>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddDisconnectableString(const char* pId, IStringWrapper* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureString>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddStringProxy(const char* pId, IStringProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureString>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddStringWithTimerProxy(const char* pId, IStringTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureString>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstString(const char* pId, DataModel::Objects::IConstCaptureString* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureString>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddDisconnectableConstString(const char* pId, IConstStringWrapper* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureString>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstStringProxy(const char* pId, IConstStringProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureString>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstStringWithTimerProxy(const char* pId, IConstStringTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureString>(pId, pObject, pFilter, ownership);
}

// Surfaces share the derived objects of curves and add ".z_info" to the descriptions.
bool CSkinModel::AddSurface(const char* pId, DataModel::Objects::ICaptureSurface* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureSurface>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddSurfaceProxy(const char* pId, ISurfaceProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureSurface>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddSurfaceWithTimerProxy(const char* pId, ISurfaceTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureSurface>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstSurface(const char* pId, DataModel::Objects::IConstCaptureSurface* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureSurface>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddDisconnectableConstSurface(const char* pId, IConstSurfaceWrapper* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureSurface>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstSurfaceProxy(const char* pId, IConstSurfaceProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureSurface>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstSurfaceWithTimerProxy(const char* pId, IConstSurfaceTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureSurface>(pId, pObject, pFilter, ownership);
}

// Custom properties get no kind-specific derived objects: neither the params' number and text
// views nor the strings' length.
bool CSkinModel::AddCustomProperty(const char* pId, DataModel::Objects::ICaptureCustomProperty* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureCustomProperty>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddCustomPropertyProxy(const char* pId, ICustomPropertyProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureCustomProperty>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddCustomPropertyWithTimerProxy(const char* pId, ICustomPropertyTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::ICaptureCustomProperty>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstCustomProperty(const char* pId, DataModel::Objects::IConstCaptureCustomProperty* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureCustomProperty>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstCustomPropertyProxy(const char* pId, IConstCustomPropertyProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureCustomProperty>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddConstCustomPropertyWithTimerProxy(const char* pId, IConstCustomPropertyTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership)
{
    return AddValue<DataModel::Objects::IConstCaptureCustomProperty>(pId, pObject, pFilter, ownership);
}

bool CSkinModel::AddAction(const char* pId, DataModel::Objects::IConstAction* pObject, ISkinModelExposure* pFilter,
                           int ownership)
{
    if (!pObject)
        return false;
    // Stays true for an action the filter does not admit, since ids below it may still be
    // admitted.
    bool result = true;
    // Asked before the action is entered: CanDefer first carries out what is held back at this id,
    // so an earlier registration keeps its place and a duplicate is refused by the Add below.
    const bool deferrable = CanDefer(pId, pFilter);
    if (Admits(pFilter, pId))
        result = m_objects.Add(pId, m_factory.CreateActionObject(pObject, false), true);
    // Taken over even when Add refused the id, as in AddValue, and before the derived objects that
    // point at the action.
    if (ownership == 1)
        Own<DataModel::Objects::IConstAction>(pObject);
    return result && AddOrDeferDerivedObjects(pId, pObject, pObject, pFilter, deferrable);
}

bool CSkinModel::AddDisconnectableAction(const char* pId, DataModel::Objects::IConstActionWrapper* pObject,
                                         ISkinModelExposure* pFilter, int ownership)
{
    const bool result = AddAction(pId, pObject, pFilter, ownership);
    // AddAction sees the object as a plain IConstAction, so the listing for Disconnect is done
    // here, where the wrapper type is known.
    if (result && Admits(pFilter, pId))
        m_disconnect.push_back(pObject);
    return result;
}

// Collections take no derived objects. An owned collection is disconnected before anything
// is destroyed even when it was not entered: a FOREACH must leave its sources before they go.
template <class O>
bool CSkinModel::AddCollectionObject(const char* pId, O* pObject, ISkinModelExposure* pFilter, int ownership,
                                     Runtime::IDynamicObject* (Factory::*pWrap)(O*, bool, int) const)
{
    if (!pObject)
        return false;
    const bool admitted = Admits(pFilter, pId);
    // pWrap names the factory method for the collection's kind, which lets read-only and writable
    // collections share this code. An id that is not admitted builds no wrapper and counts as a
    // success.
    const bool result = !admitted || m_objects.Add(pId, (m_factory.*pWrap)(pObject, false, 0), true);
    if (ownership == 1)
        Own<O>(pObject);
    if ((result && admitted) || ownership == 1)
        m_disconnect.push_back(pObject);
    return result;
}

bool CSkinModel::AddConstCollection(const char* pId, DataModel::Objects::IConstCollection* pObject,
                                    ISkinModelExposure* pFilter, int ownership)
{
    return AddCollectionObject(pId, pObject, pFilter, ownership, &Factory::CreateCollectionObject);
}

bool CSkinModel::AddCollection(const char* pId, DataModel::Objects::ICollection* pObject, ISkinModelExposure* pFilter,
                               int ownership)
{
    return AddCollectionObject(pId, pObject, pFilter, ownership, &Factory::CreateWritableCollectionObject);
}

// The filter parameter is unnamed and unused, so a caller that has a filter must ask it first, as
// AddValueChangedEntry does. Ownership 1 is given to the TOwnership inside the entry and not to
// the model's list of owned objects.
bool CSkinModel::AddEventProvider(const char* pId, Core::IEventProvider* pObject, ISkinModelExposure*, int ownership)
{
    if (!pObject)
        return false;
    auto* pDynamic = new Runtime::CDynamicObject(1);
    pDynamic->AddInterface(new Core::TOwnership<Core::IEventProvider>(pObject, ownership == 1 ? 1 : 0),
                           Runtime::kTypeIEventProvider.pId);
    return m_objects.Add(pId, pDynamic, true);
}

template <class O>
bool CSkinModel::AddGroupObject(const char* pId, O* pObject, ISkinModelExposure* pFilter, int ownership,
                                Runtime::IDynamicObject* (Factory::*pWrap)(O*, bool, int) const)
{
    if (!pObject)
        return false;
    const bool admitted = Admits(pFilter, pId);
    // As with actions, this has to come before Add, because it may carry out earlier registrations
    // held back at the same id.
    const bool deferrable = CanDefer(pId, pFilter);
    bool result = !admitted || m_objects.Add(pId, (m_factory.*pWrap)(pObject, false, 0), true);
    if (ownership == 1)
        Own<O>(pObject);
    // Unlike collections, groups do get derived objects. The group is passed both as the capture
    // and as the object, since no narrower interface is needed.
    result = result && AddOrDeferDerivedObjects(pId, pObject, pObject, pFilter, deferrable);
    if (result && admitted)
        m_disconnect.push_back(pObject);
    return result;
}

bool CSkinModel::AddGroup(const char* pId, DataModel::Objects::IObjectsGroup* pObject, ISkinModelExposure* pFilter,
                          int ownership)
{
    return AddGroupObject(pId, pObject, pFilter, ownership, &Factory::CreateGroupContentDeSerializer);
}

bool CSkinModel::AddConstGroup(const char* pId, DataModel::Objects::IConstObjectsGroup* pObject,
                               ISkinModelExposure* pFilter, int ownership)
{
    return AddGroupObject(pId, pObject, pFilter, ownership, &Factory::CreateGroupContentSerializer);
}

void CSkinModel::AddPausable(DataModel::IDisconnectAndPause* pObject, int ownership)
{
    if (!pObject)
        return;
    // An object added while the model is disabled starts out paused, and the next Enable(true)
    // resumes it together with the rest of the list.
    if (!m_bEnabled)
        pObject->Pause(true);
    m_pausable.push_back(pObject);
    if (ownership == 1)
        Own<DataModel::IDisconnectAndPause>(pObject);
}

// For objects that have no id of their own but must be disconnected with the model. DisconnectAll
// calls them in the order in which they were listed.
void CSkinModel::AddDisconnectable(Core::IDisconnect* pObject, int ownership)
{
    if (!pObject)
        return;
    m_disconnect.push_back(pObject);
    if (ownership == 1)
        Own<Core::IDisconnect>(pObject);
}

void CSkinModel::RemoveDisconnectable(Core::IDisconnect* pObject)
{
    // Removes every occurrence and keeps the order of the others; an unlisted pointer changes
    // nothing. Ownership is not affected, so this must not be taken as a release of the object.
    m_disconnect.erase(std::remove(m_disconnect.begin(), m_disconnect.end(), pObject), m_disconnect.end());
}

void CSkinModel::TakeOwnership(Core::IDestroy* pHolder)
{
    Own(pHolder);
}

ISkinModelExposure& CSkinModel::GetReferencedIds()
{
    return m_referencedIds;
}

ISkinModelExposure& CSkinModel::GetScriptExposedIds()
{
    return m_scriptExposedIds;
}

// The flag is passed on and not stored, so an object registered after the call hears nothing of
// it. It is independent of Enable, which calls Update and leaves this setting alone.
void CSkinModel::SetRefreshActive(bool active)
{
    // By index: a call may register more objects.
    for (std::size_t i = 0; i < m_refresh.size(); ++i)
        m_refresh[i]->EnableUpdate(active);
}

bool CSkinModel::AddScriptExposedObject(const char* pId, Runtime::IDynamicObject* pObject)
{
    // Without an object the one registered under the id is exposed; if there is none either,
    // nothing is entered and the result is false.
    if (!pObject)
        pObject = m_objects.FindObject(pId);
    if (!pObject)
        return false;
    // false, where entries of m_objects are added with true: the wrapper belongs to the registry
    // or the caller, and the exposed dictionary merely refers to it.
    m_scriptExposed.Add(pId, pObject, false);
    return true;
}

const IAppObjectsDictionary& CSkinModel::GetScriptExposedObjects() const
{
    return m_scriptExposed;
}

IAppObjectsDictionary& CSkinModel::GetScriptExposedObjects()
{
    return m_scriptExposed;
}

const IAppObjectsDictionary& CSkinModel::GetObjects() const
{
    return m_objects;
}

IAppObjectsDictionary& CSkinModel::GetObjects()
{
    return m_objects;
}

// Takes the id out of the dictionaries but leaves the lists of owned, refreshed and disconnected
// objects as they are, so an owned object lives on until Clear.
void CSkinModel::RemoveObject(const char* pId)
{
    // Derived objects made from now on would outlive their base in the registry.
    if (pId)
    {
        const auto deferred = m_deferred.find(std::string_view(pId));
        if (deferred != m_deferred.end())
            m_deferred.erase(deferred);
    }
    // Has to precede the removal below, since the object to unhook is found through its entry in
    // m_persistent.
    if (Runtime::IDynamicObject* pPersistent = m_persistent.FindObject(pId))
        Unhook(pPersistent);
    // The dictionaries that refer to a wrapper let go of it before m_objects, which holds it,
    // removes it.
    m_scriptExposed.Remove(pId);
    m_persistent.Remove(pId);
    m_objects.Remove(pId);
}

void CSkinModel::DisconnectAll()
{
    // Comes first because it pauses the objects in m_pausable, which is emptied a few lines below.
    // On a model already disabled it does nothing.
    Enable(false);
    // Taken out first: a disconnected object may call back into the model.
    std::vector<Core::IDisconnect*> disconnect;
    // What is registered during the calls below lands in the fresh, empty lists and is left for
    // the next DisconnectAll, which Clear makes.
    disconnect.swap(m_disconnect);
    std::vector<DataModel::IDisconnectAndPause*> pausable;
    pausable.swap(m_pausable);
    m_refresh.clear();
    // Relies on Unhook taking its object off m_hooked; otherwise the loop would not end.
    while (!m_hooked.empty())
        Unhook(m_hooked.back());
    for (Core::IDisconnect* pObject : disconnect)
        pObject->Disconnect();
    for (DataModel::IDisconnectAndPause* pObject : pausable)
        pObject->Disconnect();
}

void CSkinModel::Clear()
{
    DisconnectAll();
    // Dropped without being made. Left in place, a lookup during the teardown could build new
    // objects on bases that are about to be destroyed.
    m_deferred.clear();
    // The two dictionaries of references go before m_objects, and all three before the owned
    // objects, because the wrappers point into those.
    m_scriptExposed.Clear();
    m_persistent.Clear();
    m_objects.Clear();
    // Newest first; a destructor that hands the model a new holder has it destroyed too.
    while (!m_owned.empty())
    {
        // Copied and popped before the call, so that a destructor which adds to m_owned does not
        // disturb the element in use. Derived views and links, taken over after their base, are
        // destroyed before it.
        const SOwned owned = m_owned.back();
        m_owned.pop_back();
        owned.destroy(owned.pObject);
    }
    m_referencedIds.Clear();
    m_scriptExposedIds.Clear();
    // GetScriptEngine listed the engine in m_disconnect, so DisconnectAll has disconnected it by
    // now. It outlives the objects destroyed above, and a later GetScriptEngine makes a new one.
    m_pScriptEngine.reset();
}

const char* CSkinModel::GetName() const
{
    return m_name.c_str();
}

// Null is stored as an empty name, so GetName does not return null.
void CSkinModel::SetName(const char* pName)
{
    m_name = pName ? pName : "";
}

System::ITimerProvider* CSkinModel::GetRefreshTimer() const
{
    return m_pTimerProvider;
}

System::IThreadInvoker* CSkinModel::GetThreadInvoker() const
{
    return m_pThreadInvoker;
}

DataModel::Objects::ICustomPropertyInitFactory* CSkinModel::GetValueSerializerContext() const
{
    return m_factory.GetCallBackFactory();
}

DataModel::Objects::ICustomPropertyInitFactory* CSkinModel::SetValueSerializerContext(
    DataModel::Objects::ICustomPropertyInitFactory* pContext)
{
    DataModel::Objects::ICustomPropertyInitFactory* pPrevious = m_factory.GetCallBackFactory();
    // The factory is replaced as a whole and keeps its policy. Derived objects still held back are
    // wrapped by the factory in force when they are made, so a caller that restores the returned
    // context too early changes theirs.
    m_factory = DataModel::ModelValueSerializerFactory(m_factory.GetPolicy(), pContext);
    return pPrevious;
}

// An engine that already exists is kept; the new factory is used the next time GetScriptEngine
// finds none.
IAppScriptEngineFactory* CSkinModel::SetScriptEngineFactory(IAppScriptEngineFactory* pFactory)
{
    IAppScriptEngineFactory* pPrevious = m_pScriptEngineFactory;
    m_pScriptEngineFactory = pFactory;
    return pPrevious;
}

// Makes the engine on first use. Without a factory, or when the factory returns null, the result
// is null and the next call tries again.
IAppScriptEngine* CSkinModel::GetScriptEngine()
{
    if (m_pScriptEngine || !m_pScriptEngineFactory)
        return m_pScriptEngine.get();
    m_pScriptEngine.reset(m_pScriptEngineFactory->CreateScriptEngine());
    if (m_pScriptEngine)
    {
        // Listed for disconnecting but not passed to Own: the unique_ptr keeps it, and Clear
        // resets that separately.
        m_disconnect.push_back(m_pScriptEngine.get());
        m_pScriptEngine->SetRefusalLog(m_objects.GetMessageLog());
    }
    return m_pScriptEngine.get();
}

// Null until GetScriptEngine has made one. For callers that must not cause an engine to be created
// merely by asking.
IAppScriptEngine* CSkinModel::GetScriptEngineIfMade() const
{
    return m_pScriptEngine.get();
}

bool CSkinModel::IsEnabled() const
{
    return m_bEnabled;
}

void CSkinModel::Enable(bool enable)
{
    // Keeps the event and the pausing to real changes, so the repeated Enable(false) from
    // DisconnectAll in Clear has no effect.
    if (enable == m_bEnabled)
        return;
    if (enable)
    {
        // By index: a delivered change may register more objects.
        for (std::size_t i = 0; i < m_refresh.size(); ++i)
            m_refresh[i]->Update();
        for (std::size_t i = 0; i < m_pausable.size(); ++i)
            m_pausable[i]->Pause(false);
        // Set after the two loops. An object added by an update is thus still paused by
        // AddPausable, and the second loop, which reads the size afresh, resumes it. Values are
        // refreshed before the links resume, so links start from current values, and listeners of
        // the event find the model enabled.
        m_bEnabled = true;
        m_enabledChangedEvent.Notify();
        return;
    }
    // Cleared before the event so that listeners read the new state, and an object they add is
    // paused by AddPausable. The links are paused after the event and can still carry what the
    // listeners change.
    m_bEnabled = false;
    m_enabledChangedEvent.Notify();
    for (std::size_t i = 0; i < m_pausable.size(); ++i)
        m_pausable[i]->Pause(true);
}

void CSkinModel::SetEnabled(bool enabled)
{
    Enable(enabled);
}

Core::IEventProvider& CSkinModel::GetEnabledChangedEvent()
{
    return m_enabledChangedEvent;
}

Core::IEventProvider& CSkinModel::GetEnableChangedEvent() const
{
    return m_enabledChangedEvent;
}

void CSkinModel::SetMessageLog(Core::IMessageLog* pLog)
{
    m_objects.SetMessageLog(pLog);
    // An engine made later takes the log from the registry in GetScriptEngine, so both use the
    // same one whichever comes first.
    if (m_pScriptEngine)
        m_pScriptEngine->SetRefusalLog(pLog);
}

} // namespace Vantry::AppEngine
