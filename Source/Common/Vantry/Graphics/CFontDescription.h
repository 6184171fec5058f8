#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Graphics/IFontDescription.h"

namespace Vantry::Graphics {

// A font description with its change event, raised after any change.
class CFontDescription : public virtual IFontDescription
{
public:
    CFontDescription() = default;
    // Copies every field.
    CFontDescription(const CFontDescription& other);
    CFontDescription& operator=(const CFontDescription&) = delete;
    ~CFontDescription() override = default;

    void SetFace(const char* pFace) override;
    const char* GetFace() const override { return m_Face.GetString(); }
    void SetSize(int size, int sizeMode) override;
    int GetSize() const override { return m_nSize; }
    int GetSizeMode() const override { return m_nSizeMode; }
    void SetQuality(int quality) override;
    int GetQuality() const override { return m_nQuality; }
    void SetWeight(int weight) override;
    int GetWeight() const override { return m_nWeight; }
    void SetItalic(bool italic) override;
    bool IsItalic() const override { return m_bItalic; }
    void SetUnderline(bool underline) override;
    bool IsUnderline() const override { return m_bUnderline; }
    void SetExtraStyle(bool extra) override;
    bool HasExtraStyle() const override { return m_bExtraStyle; }

    // Copies every field; the change event is raised once when any field changed.
    void Assign(const IFontDescription& other);
    void Assign(const CFontDescription& other);

    Core::IEventProvider& GetChangeEvent() const { return m_ChangeEvent; }

private:
    Core::CCharString m_Face;
    int m_nSize = 0;
    int m_nQuality = kFontQualityAntiAlias;
    int m_nWeight = kFontWeightRegular;
    bool m_bItalic = false;
    bool m_bUnderline = false;
    bool m_bExtraStyle = false;
    int m_nSizeMode = kFontSizeCharacter;
    mutable Core::CEventProvider m_ChangeEvent;
};

// The native point size a description asks for: ceil(size * 0.75) for a cell size.
int GetNativeSizeOfDescription(const IFontDescription& description);

} // namespace Vantry::Graphics
