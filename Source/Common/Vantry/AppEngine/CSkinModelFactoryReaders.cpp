/*
 * Turns the attributes of a skin element into settings of model objects and their descriptions,
 * and publishes derived params and strings that the rest of the skin can refer to. The enabled,
 * reverse and refresh-time readers set the object first, then ask GetPublishedId whether the
 * derived id is referenced, and make a wrapper param only if it is. ReadParamInfoAttributes goes
 * furthest: it fills range, texts and metadata, then hands the model an enumeration builder and,
 * on demand, a value-format string. Problems are collected in a bool while reading goes on, so one
 * bad attribute does not hide the next. LoadTextFile stands apart and fills a buffer that its
 * caller frees.
 */
#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/SwitchParams.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IDestroy.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/CMTSharedMetadata.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamTextEnumValueBuilderString.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValueLoader.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/Runtime/TRuntimeObjectFactory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CParamTextEnumValueBuilderString;
using DataModel::Objects::CParamValueToText;
using DataModel::Objects::CStringInfo;

namespace {

using CRefreshTimeParam = DataModel::TCaptureValueWrapper<Core::IRefreshTime, DataModel::Objects::IConstParamInfo,
                                                          CParamInfo, int, int>;
using CValueFormatString = DataModel::TCaptureValueWrapper<CParamValueToText, DataModel::Objects::IConstStringInfo,
                                                           CStringInfo, const char*, const char*>;
using CFileLoaderFactory = Runtime::TRuntimeObjectFactory<DataModel::Objects::IDynamicPropertyValueLoader>;

// Refreshes an enumeration builder on every change of a value-format string. Handed to the
// model after the string, so the model destroys it first.
class CValueFormatRefresh : public virtual Core::IDestroy
{
public:
    // Both arguments are kept by reference or pointer, not copied, so the event source has to
    // outlive this object: the destructor unsubscribes through it.
    CValueFormatRefresh(Core::IEventProvider& event, CParamTextEnumValueBuilderString& builder)
        : m_Event(event), m_Command(&builder, &CParamTextEnumValueBuilderString::Refresh)
    {
        m_Event.AddListener(&m_Command);
    }
    ~CValueFormatRefresh() override { m_Event.RemoveAllListeners(&m_Command); }
    CValueFormatRefresh(const CValueFormatRefresh&) = delete;
    CValueFormatRefresh& operator=(const CValueFormatRefresh&) = delete;

private:
    Core::IEventProvider& m_Event;
    Core::TCommand<CParamTextEnumValueBuilderString> m_Command;
};

// Texts joined on the stack (on the heap only when long): attribute names and ids composed
// per attribute without an allocation.
class CJoined
{
public:
    // Sums the lengths first so that the storage is chosen once, then copies the parts one after
    // another. The parts are only read during construction and need not live longer.
    CJoined(std::initializer_list<std::string_view> parts)
    {
        std::size_t size = 0;
        for (std::string_view part : parts)
            size += part.size();
        char* pAt = m_buffer;
        // The comparison is >= because the terminator needs a place too: 111 characters still fit
        // into the 112-byte buffer, 112 go to the string.
        if (size >= sizeof(m_buffer))
        {
            m_long.resize(size);
            pAt = m_long.data();
        }
        m_pText = pAt;
        for (std::string_view part : parts)
        {
            // An empty view may carry a null data pointer, which memcpy must not receive even for
            // a length of zero.
            if (part.empty())
                continue;
            std::memcpy(pAt, part.data(), part.size());
            pAt += part.size();
        }
        *pAt = '\0';
        m_size = size;
    }
    // A copy would keep m_pText pointing into the buffer of the source object, so copying is ruled
    // out.
    CJoined(const CJoined&) = delete;
    CJoined& operator=(const CJoined&) = delete;

    // The pointer lives as long as this object. With a temporary it can be used up to the end of
    // the full expression, as in the GetValue calls below, but must not be stored.
    const char* c_str() const { return m_pText; }
    std::string_view view() const { return {m_pText, m_size}; }

private:
    char m_buffer[112];
    std::string m_long;
    const char* m_pText = m_buffer;
    std::size_t m_size = 0;
};

// Lets callers pass a null prefix, which then counts as no prefix at all.
std::string_view Text(const char* pText)
{
    return pText ? std::string_view(pText) : std::string_view();
}

// The prefix may be null, the word may not.
std::string Compose(const char* pPrefix, const char* pWord)
{
    return std::string(Text(pPrefix)) + pWord;
}

// The value format the reader accepts: empty, or led by one of ".#+- " or a digit.
bool IsAcceptedValueFormat(const char* pFormat)
{
    // Only the first character is tested: ".2" and "+.1" pass, while "%.1f" is refused because of
    // its leading percent sign.
    return *pFormat == '\0' || std::strchr(".#+- 0123456789", *pFormat) != nullptr;
}

// Without a log the message is dropped, so callers need no check of their own.
void Log(Core::IMessageLog* pLog, int type, const std::string& text)
{
    if (pLog)
        pLog->Log(type, text.c_str(), 0);
}

} // namespace

// Publishes a two-state param under the given id. The id serves as the name until an attribute
// such as "enabled.name" replaces it, and DescribeSwitch then gets a null name so that it leaves
// that choice alone. AddParam stands left of the && and therefore runs even when reading the
// attributes failed; the failure still shows in the result.
bool PublishSwitch(CSkinModelFactory& factory, DataModel::Objects::ICaptureParam* pParam, CParamInfo& info,
                   const IConstNamedAttributes& attributes, const std::string& id, const std::string& word,
                   const char* pTexts, bool state)
{
    info.SetName(id.c_str());
    const bool result = factory.ReadPrefixedObjectInfo(info, attributes, word.c_str());
    DescribeSwitch(info, nullptr, pTexts, state ? 1.0 : 0.0);
    return factory.GetSkinModel().AddParam(id.c_str(), pParam, &factory.GetReferencedIds(), 1) && result;
}

// Fixes the range to 0 and 1 and pairs the two texts with these values in order:
// "disabled;enabled" shows "disabled" for 0 and "enabled" for 1. A null name keeps the name
// already set.
void DescribeSwitch(CParamInfo& info, const char* pName, const char* pTexts, double defaultValue)
{
    if (pName)
        info.SetName(pName);
    info.SetMin(0.0);
    info.SetMax(1.0);
    info.SetValueToText(new DataModel::Objects::CEnumToText(pTexts, 0), true);
    info.SetDefault(defaultValue);
    info.SetType(DataModel::Objects::eParamTypeBoolean);
}

// Gives an empty text when there is no parser, so that messages can be composed from it without a
// check.
const char* CSkinModelFactory::GetElementName() const
{
    return m_pParser ? m_pParser->GetCurrentElementName() : "";
}

// The attribute names carry no prefix here, unlike those in ReadParamInfoAttributes. A refused
// format is only a warning: the format already set in the object stays, and the result is true
// either way.
bool CSkinModelFactory::ReadValueFormat(CParamValueToText& valueToText, const IConstNamedAttributes& attributes)
{
    if (const char* pFormat = attributes.GetValue("value_format"))
    {
        if (IsAcceptedValueFormat(pFormat))
            valueToText.SetValueFormat(pFormat);
        else
            Log(m_pLog, Core::IMessageLog::kWarning,
                std::string(GetElementName()) + ", '" + pFormat + "' : Invalid value format. Using default.");
    }
    if (const char* pContent = attributes.GetValue("content"))
        valueToText.SetContent(pContent);
    valueToText.SetValueSuffix(IsAttributeTrue(attributes, "value_suffix"));
    valueToText.SetDropTrailingZeros(IsAttributeTrue(attributes, "drop_trailing_zeros"));
    valueToText.SetAddSpaceAfterValue(IsAttributeTrue(attributes, "add_space_after_value"));
    valueToText.SetSignificantDigits(GetIntAttribute(attributes, "significant_digits", -1));
    return true;
}

// Builds the id of a derived object, for example "gain.enabled" from the id "gain" and the name
// "enabled". The result is empty when the element has no id or nothing refers to the derived one,
// and callers take that as the sign to publish nothing.
std::string CSkinModelFactory::GetPublishedId(const IConstNamedAttributes& attributes, std::string_view name) const
{
    const char* pId = attributes.GetValue("id");
    if (!pId || !*pId)
        return {};
    const CJoined id{pId, ".", name};
    return m_pReferencedIds->Contains(id.c_str()) ? std::string(id.view()) : std::string();
}

// Any value not recognized as false enables the object. The state is applied before the param is
// described, because PublishSwitch takes its default from object.IsEnabled().
bool CSkinModelFactory::ReadEnabledAttribute(Core::IEnable& object, const IConstNamedAttributes& attributes,
                                             const char* pPrefix)
{
    const CJoined word{Text(pPrefix), "enabled"};
    object.SetEnabled(!IsAttributeFalse(attributes, word.c_str()));
    const std::string id = GetPublishedId(attributes, word.view());
    if (id.empty())
        return true;
    auto* pParam = new CEnableParam(object);
    return PublishSwitch(*this, pParam, pParam->GetDescription(), attributes, id, std::string(word.view()), "disabled;enabled",
                         object.IsEnabled());
}

// Works like ReadEnabledAttribute with the opposite bias: only a value recognized as true reverses
// the object.
bool CSkinModelFactory::ReadReverseAttribute(DataModel::IReverse& object, const IConstNamedAttributes& attributes,
                                             const char* pPrefix)
{
    const CJoined word{Text(pPrefix), "reverse"};
    object.SetReverse(IsAttributeTrue(attributes, word.c_str()));
    const std::string id = GetPublishedId(attributes, word.view());
    if (id.empty())
        return true;
    auto* pParam = new CReverseParam(object);
    return PublishSwitch(*this, pParam, pParam->GetDescription(), attributes, id, std::string(word.view()), "normal;reverse",
                         object.IsReverse());
}

bool CSkinModelFactory::ReadRefreshTimeAttribute(Core::IRefreshTime& object, const IConstNamedAttributes& attributes,
                                                 const char* pName)
{
    const char* pWord = pName ? pName : "refresh_time_ms";
    // Read before the attribute is applied, so that the current time can serve as the fallback of
    // the integer reader.
    const int previous = object.GetRefreshTime();
    // An absent attribute leaves the object alone and does not even call its setter.
    if (attributes.GetValue(pWord))
        object.SetRefreshTime(GetIntAttribute(attributes, pWord, previous));
    const std::string id = GetPublishedId(attributes, pWord);
    if (id.empty())
        return true;
    auto* pParam =
        new CRefreshTimeParam(&object, &Core::IRefreshTime::GetRefreshTime, &Core::IRefreshTime::SetRefreshTime);
    CParamInfo& info = pParam->GetDescription();
    info.SetName(id.c_str());
    info.SetMin(0.0);
    info.SetUnit("ms");
    info.SetMax(1000000.0);
    info.SetDefault(previous);
    // Name, range, unit and default are set beforehand because the reader falls back on what the
    // description holds: "refresh_time_ms.max" replaces the upper limit, and without it 1000000
    // stays.
    bool result = ReadPrefixedParamInfo(info, attributes, pWord);
    info.SetType(DataModel::Objects::eParamTypeInteger);
    result = m_pModel->AddParam(id.c_str(), pParam, m_pReferencedIds, 1) && result;
    return result;
}

// The prefix is put directly before each attribute name: "x_" leads to "x_name", and "enabled." to
// "enabled.name". Absent names and comments leave the description as it was. The result turns
// false only for a faulty file loader, and the remaining attributes are still handled then.
bool CSkinModelFactory::ReadObjectInfoAttributes(DataModel::IObjectInfo& info, const IConstNamedAttributes& attributes,
                                                 const char* pPrefix)
{
    if (const char* pName = attributes.GetValue(CJoined{Text(pPrefix), "name"}.c_str()))
        info.SetName(pName);
    if (const char* pComment = attributes.GetValue(CJoined{Text(pPrefix), "comment"}.c_str()))
        info.SetComment(pComment);

    bool result = true;
    // Made only for an attribute that fills it: most elements have none.
    std::optional<DataModel::CMTSharedMetadata> metadata;
    // The first call creates the metadata and later calls return the same object, so that all
    // items end up in one set.
    const auto fill = [&metadata]() -> DataModel::CMTSharedMetadata& {
        return metadata ? *metadata : metadata.emplace();
    };
    if (const char* pLocked = attributes.GetValue(CJoined{Text(pPrefix), "locked"}.c_str()))
    {
        // Three outcomes: "always" adds a locked item without a value, "never" adds nothing, and
        // any other text sets a value that is true only for "true" or "1".
        if (std::strcmp(pLocked, "always") == 0)
        {
            fill().AddLockedItem();
        }
        else if (std::strcmp(pLocked, "never") != 0)
        {
            fill().SetLockedItem(std::strcmp(pLocked, "true") == 0 || std::strcmp(pLocked, "1") == 0);
        }
    }
    if (const char* pContext = attributes.GetValue(CJoined{Text(pPrefix), "lock_context"}.c_str()))
    {
        fill().AddLockContextItem(pContext);
    }
    // An empty text is skipped here, whereas an empty lock_context above is still added.
    if (const char* pContext = attributes.GetValue(CJoined{Text(pPrefix), "persistence_context"}.c_str());
        pContext && *pContext)
    {
        fill().AddPersistenceContextItem(pContext);
    }
    if (const char* pTypes = attributes.GetValue(CJoined{Text(pPrefix), "load_file_types"}.c_str()))
    {
        const char* pLoaderId = Runtime::TTypeInfo<DataModel::Objects::IDynamicPropertyValueLoader>::Id();
        const std::string types(pTypes);
        size_t start = 0;
        // Walks a list separated by semicolons. The <= lets the last word be handled, and start
        // then becomes size + 1, which ends the loop. For "*.wav;*.*" the words are cut at 0 to 5
        // and 6 to 9, and start ends at 10.
        while (start <= types.size())
        {
            const size_t end = std::min(types.find(';', start), types.size());
            std::string word = types.substr(start, end - start);
            start = end + 1;
            // Empty words come from doubled or trailing semicolons or from an empty attribute, and
            // are no error.
            if (word.empty())
                continue;
            // The test for "*.*" has to come first, since the general case would also match it and
            // leave "*" as the word.
            if (word == "*.*")
                word = "ANY";
            else if (word.compare(0, 2, "*.") == 0)
                word.erase(0, 2);
            // Each file type needs an attribute naming its loader class: "*.wav" looks for
            // "wav_file_loader" and "*.*" for "ANY_file_loader", both after the prefix.
            const std::string name = Compose(pPrefix, (word + "_file_loader").c_str());
            const char* pClassId = attributes.GetValue(name.c_str());
            if (!pClassId)
            {
                Log(m_pLog, Core::IMessageLog::kError, "missing " + name + " attribute");
                // The loop carries on, so that every missing or unsuitable loader in the list gets
                // its own message.
                result = false;
            }
            else if (!Runtime::IsClassRegisteredForInterface(pClassId, pLoaderId))
            {
                Log(m_pLog, Core::IMessageLog::kError, std::string(pClassId) + ": invalid file loader type");
                result = false;
            }
            else
            {
                AddFileLoader(fill(), name.c_str(), pClassId);
            }
        }
    }
    // With nothing collected, the metadata the description already has stays untouched.
    if (metadata)
        info.SetMetadata(&*metadata);
    return result;
}

// Adds a dot to the name and uses the result as prefix, so "enabled" reads "enabled.name",
// "enabled.comment" and so on.
bool CSkinModelFactory::ReadPrefixedObjectInfo(DataModel::IObjectInfo& info, const IConstNamedAttributes& attributes,
                                               const char* pName)
{
    return ReadObjectInfoAttributes(info, attributes, CJoined{Text(pName), "."}.c_str());
}

// The enum-values string of a param that is no enumeration is registered when it is first
// looked up: a wildcard reference matches it for every param. The builder is owned and
// disconnected by the model meanwhile.
bool CSkinModelFactory::DeferEnumValues(const std::string& id, CParamTextEnumValueBuilderString* pBuilder,
                                        bool enumerated)
{
    auto* pModel = dynamic_cast<CSkinModel*>(m_pModel);
    const auto* pIds = dynamic_cast<const CSkinModelExposure*>(m_pReferencedIds);
    // False tells the caller to register the string at once. That happens for a real enumeration,
    // for other implementations of the model or id set, and when the ids under this one are not
    // all covered.
    if (enumerated || !pModel || !pIds || !pIds->ContainsEveryIdUnder(id))
        return false;
    const bool deferred = pModel->DeferObjects(id.c_str(), [pModel, pBuilder](const std::string& deferredId) {
        // The builder leaves the list of plain disconnectables before it is registered as a
        // string, so that the model does not hold it in both roles.
        pModel->RemoveDisconnectable(pBuilder);
        pModel->AddDisconnectableString(deferredId.c_str(), pBuilder, nullptr, 0);
    });
    // The model takes the builder only if it accepted the deferral; otherwise the caller still has
    // to hand it over.
    if (deferred)
        pModel->AddDisconnectable(pBuilder, 1);
    return deferred;
}

// Fills a param description from prefixed attributes and sets up the two helper strings that
// belong to it. Each number falls back on the value already in the description, so the caller can
// preset it. A builder is made for every param, whether or not its string is published, and goes
// to the model in each case.
bool CSkinModelFactory::ReadParamInfoAttributes(DataModel::Objects::IParamInfo& info,
                                                const IConstNamedAttributes& attributes, const char* pPrefix)
{
    const CJoined typeName{Text(pPrefix), "type"};
    info.SetType(GetParamTypeAttribute(attributes, typeName.c_str(), info.GetType()));
    // These types get the range 0 to 1 before min and max are read, so that explicit attributes
    // can still change it.
    if (info.GetType() == DataModel::Objects::eParamTypeBoolean || info.GetType() == 3)
    {
        info.SetMin(0.0);
        info.SetMax(1.0);
    }
    const CJoined maxName{Text(pPrefix), "max"};
    // Remembered here because the description always has some maximum afterwards, and the check of
    // the enumeration length must only speak up about a given one.
    const bool maxGiven = attributes.GetValue(maxName.c_str()) != nullptr;
    info.SetMax(GetDoubleAttribute(attributes, maxName.c_str(), info.GetMax()));
    info.SetMin(GetDoubleAttribute(attributes, CJoined{Text(pPrefix), "min"}.c_str(), info.GetMin()));
    info.SetDefault(GetDoubleAttribute(attributes, CJoined{Text(pPrefix), "default"}.c_str(), info.GetDefault()));
    info.SetUnit(attributes.GetValue(CJoined{Text(pPrefix), "unit"}.c_str()));
    bool result = ReadObjectInfoAttributes(info, attributes, pPrefix);

    auto* pValueToText = new CParamValueToText("%.1f", false, "{value}");
    ReadValueFormat(*pValueToText, attributes);
    auto* pBuilder = new CParamTextEnumValueBuilderString(&info, pValueToText);
    pBuilder->SetCaseSensitive(IsAttributeTrue(attributes, CJoined{Text(pPrefix), "case_sensitive"}.c_str()));

    const CJoined enumName{Text(pPrefix), "enum_values"};
    const char* pList = attributes.GetValue(enumName.c_str());
    const bool enumerated = pList && AttributeEquals(attributes, typeName.c_str(), "enumeration");
    if (enumerated)
    {
        // Counts separators, which is one less than the number of values: "low;mid;high" has 2, so
        // with a minimum of 0 the values run from 0 to 2.
        const auto count = static_cast<double>(std::count(pList, pList + std::strlen(pList), ';'));
        if (maxGiven && info.GetMax() - info.GetMin() != count)
            Log(m_pLog, Core::IMessageLog::kWarning,
                "the number of values in the enumeration list is different from specified min/max range");
        // The list decides over a given maximum: with min 0, max 5 and three texts a warning is
        // logged and the maximum becomes 2.
        info.SetMax(info.GetMin() + count);
        pBuilder->GetDescription().SetDefaultText(pList);
        pBuilder->SetValue(pList);
    }
    pBuilder->GetDescription().SetName("Enum Values");

    const std::string enumId = GetPublishedId(attributes, enumName.view());
    if (!enumId.empty())
    {
        // The call stands left of && so that it runs whatever the result so far; the same order is
        // used for the other steps here.
        result = ReadPrefixedObjectInfo(pBuilder->GetDescription(), attributes, enumName.c_str()) && result;
        if (!DeferEnumValues(enumId, pBuilder, enumerated))
            result = m_pModel->AddDisconnectableString(enumId.c_str(), pBuilder, m_pReferencedIds, 1) && result;
    }
    else
    {
        // An unpublished builder is still handed to the model, which holds it without an id.
        m_pModel->AddDisconnectable(pBuilder, 1);
    }

    const CJoined formatName{Text(pPrefix), "value_format"};
    const std::string formatId = GetPublishedId(attributes, formatName.view());
    if (!formatId.empty())
    {
        auto* pFormat = new CValueFormatString(pValueToText, &CParamValueToText::GetValueFormat,
                                               &CParamValueToText::SetValueFormat);
        CStringInfo& formatInfo = pFormat->GetDescription();
        formatInfo.SetName(formatId.c_str());
        result = ReadPrefixedObjectInfo(formatInfo, attributes, formatName.c_str()) && result;
        // Taken from the converter after ReadValueFormat ran, so the default text is the format in
        // effect, not necessarily the one in the attribute.
        formatInfo.SetDefaultText(pValueToText->GetValueFormat());
        result = m_pModel->AddString(formatId.c_str(), pFormat, m_pReferencedIds, 1) && result;
        m_pModel->TakeOwnership(new CValueFormatRefresh(pFormat->GetValueChangedEvent(), *pBuilder));
    }
    return result;
}

// Extends ReadPrefixedObjectInfo by range and default, read from names such as
// "refresh_time_ms.min". Values without an attribute keep what the caller preset.
bool CSkinModelFactory::ReadPrefixedParamInfo(CParamInfo& info, const IConstNamedAttributes& attributes,
                                              const char* pName)
{
    const bool result = ReadPrefixedObjectInfo(info, attributes, pName);
    info.SetMax(GetDoubleAttribute(attributes, CJoined{Text(pName), ".max"}.c_str(), info.GetMax()));
    info.SetMin(GetDoubleAttribute(attributes, CJoined{Text(pName), ".min"}.c_str(), info.GetMin()));
    info.SetDefault(GetDoubleAttribute(attributes, CJoined{Text(pName), ".default"}.c_str(), info.GetDefault()));
    return result;
}

void CSkinModelFactory::AddFileLoader(DataModel::CMTSharedMetadata& metadata, const char* pName, const char* pClassId)
{
    metadata.AddFactory(CFileLoaderFactory(pName, pClassId));
}

// Reads a whole file into a new array with a terminator. On success the caller owns the array and
// frees it with delete[]. An empty file is a success that leaves pBuffer null, so callers have to
// treat null as empty text. On failure pBuffer is null as well, and the reason is logged.
bool CSkinModelFactory::LoadTextFile(const char* pPath, char*& pBuffer, Core::IMessageLog* pLog)
{
    pBuffer = nullptr;
    const std::string path(pPath ? pPath : "");
    // Only a regular file is opened: a FIFO would block and a directory has no size.
    struct stat status{};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
    {
        Log(pLog, Core::IMessageLog::kError, "Failed to open file '" + path + "'");
        return false;
    }
    const std::string loadError = "Failed to load file '" + path + "'";
    if (!S_ISREG(status.st_mode))
    {
        Log(pLog, Core::IMessageLog::kError, loadError);
        return false;
    }
    std::FILE* pFile = std::fopen(path.c_str(), "rb");
    if (!pFile)
    {
        Log(pLog, Core::IMessageLog::kError, "Failed to open file '" + path + "'");
        return false;
    }
    long size = -1;
    // If seeking fails, size stays -1 and ends in the load error below; ftell reports its own
    // failure with the same value.
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        size = std::ftell(pFile);
    if (size == 0)
    {
        std::fclose(pFile);
        return true;
    }
    // The limit is checked before memory is requested, and the position goes back to the start,
    // since measuring left it at the end.
    if (size < 0 || size > kMaxTextFileSize || std::fseek(pFile, 0, SEEK_SET) != 0)
    {
        std::fclose(pFile);
        Log(pLog, Core::IMessageLog::kError, loadError);
        return false;
    }
    auto* pData = new char[static_cast<size_t>(size) + 1];
    size_t total = 0;
    // A single fread may deliver less than asked for. The loop continues until the measured size
    // is reached or nothing more comes, and never asks for more than the rest of the array.
    while (total < static_cast<size_t>(size))
    {
        const size_t got = std::fread(pData + total, 1, static_cast<size_t>(size) - total, pFile);
        if (got == 0)
            break;
        total += got;
    }
    std::fclose(pFile);
    // Fewer bytes than measured mean a read error or a file that shrank meanwhile. The partial
    // text is discarded, not returned.
    if (total != static_cast<size_t>(size))
    {
        delete[] pData;
        Log(pLog, Core::IMessageLog::kError, loadError);
        return false;
    }
    pData[size] = '\0';
    pBuffer = pData;
    return true;
}

} // namespace Vantry::AppEngine
