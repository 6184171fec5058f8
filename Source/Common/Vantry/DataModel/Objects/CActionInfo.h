#pragma once

#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/CObjectInfo.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/Graphics/I2DGraphics.h"

namespace Vantry::DataModel::Objects {

// The description of an action: name, comment, metadata and an optional icon, owned or
// borrowed.
class CActionInfo : public CObjectInfo, public virtual IActionInfo
{
public:
    // Null texts are empty; the icon is deleted with the description when owned.
    explicit CActionInfo(const char* pName = nullptr, const char* pComment = nullptr,
        const Graphics::I2DGraphics* pIcon = nullptr, bool owned = true);
    CActionInfo(const CActionInfo&) = delete;
    CActionInfo& operator=(const CActionInfo&) = delete;
    using CObjectInfo::operator=;
    ~CActionInfo() override;

    const Graphics::I2DGraphics* GetGraphics() const override;
    // The current icon is deleted when owned and not the new one. Fires nothing.
    void SetGraphics(const Graphics::I2DGraphics* pIcon, bool owned) override;

private:
    Core::TOwnership<const Graphics::I2DGraphics> m_Icon;
};

} // namespace Vantry::DataModel::Objects
