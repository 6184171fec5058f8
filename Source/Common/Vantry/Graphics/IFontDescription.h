#pragma once

namespace Vantry::Graphics {

// Rendering qualities of a font description.
enum FontQuality
{
    kFontQualityDefault = 0,
    kFontQualityAntiAlias = 1,
    kFontQualityClearType = 2,
    kFontQualityNoAntiAlias = 3,
};

// Size modes: a cell height (the native size is ceil(size * 0.75)) or the native point size.
enum FontSizeMode
{
    kFontSizeCell = 0,
    kFontSizeCharacter = 1,
};

constexpr int kFontWeightRegular = 400;
constexpr int kFontWeightBoldValue = 700;

// A platform-independent font description. Setters store and announce only real changes.
class IFontDescription
{
public:
    virtual void SetFace(const char* pFace) = 0;
    virtual const char* GetFace() const = 0;
    virtual void SetSize(int size, int sizeMode) = 0;
    virtual int GetSize() const = 0;
    virtual int GetSizeMode() const = 0;
    virtual void SetQuality(int quality) = 0;
    virtual int GetQuality() const = 0;
    virtual void SetWeight(int weight) = 0;
    virtual int GetWeight() const = 0;
    virtual void SetItalic(bool italic) = 0;
    virtual bool IsItalic() const = 0;
    virtual void SetUnderline(bool underline) = 0;
    virtual bool IsUnderline() const = 0;
    virtual void SetExtraStyle(bool extra) = 0;
    virtual bool HasExtraStyle() const = 0;
    virtual ~IFontDescription() = default;
};

// Same face (bytes), same native size, weight and italic flag; quality, underline and the extra
// flag are not compared.
bool FontsMatch(const IFontDescription& a, const IFontDescription& b);

} // namespace Vantry::Graphics
