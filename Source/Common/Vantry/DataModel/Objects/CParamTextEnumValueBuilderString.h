#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/IParamInfo.h"
#include "Vantry/DataModel/TICaptureObjectWrapper.h"

namespace Vantry::DataModel::Objects {

// A model string holding the ";"-separated value texts of an enumeration param: setting it
// rebuilds the enumeration and gives it to the param's description (the fallback while the
// list is empty). The description only borrows them; when the builder lets the description
// go (Disconnect, destruction) it hands the description an owned copy of whichever it holds.
class CParamTextEnumValueBuilderString : public virtual CCaptureString,
                                         public virtual TICaptureObjectWrapper<const char*, IConstStringInfo>
{
public:
    // The fallback is owned; both may be null. The description, when given, gets the
    // fallback and is followed until Disconnect.
    CParamTextEnumValueBuilderString(IParamInfo* pInfo, IParamValueToText* pFallback);
    ~CParamTextEnumValueBuilderString() override;
    CParamTextEnumValueBuilderString(const CParamTextEnumValueBuilderString&) = delete;
    CParamTextEnumValueBuilderString& operator=(const CParamTextEnumValueBuilderString&) = delete;

    // Stores the list as a string does, then gives the description its texts.
    void SetValue(const char* pList) override;
    void SetCaseSensitive(bool caseSensitive);
    // Gives the description its texts again, so that it announces a change of the fallback.
    void Refresh();
    // Stops following the description; it keeps its texts (as its own copy).
    void Disconnect() override;

    const CEnumToText& GetEnumeration() const { return m_Enumeration; }
    // Null once disconnected.
    const IParamInfo* GetParamInfo() const { return m_pInfo; }

private:
    void UpdateValueToText();
    void OnParamInfoChanged();

    CEnumToText m_Enumeration{nullptr, 0};
    IParamValueToText* m_pFallback;
    IParamInfo* m_pInfo;
    Core::TCommand<CParamTextEnumValueBuilderString> m_InfoListener{this,
        &CParamTextEnumValueBuilderString::OnParamInfoChanged};
};

} // namespace Vantry::DataModel::Objects
