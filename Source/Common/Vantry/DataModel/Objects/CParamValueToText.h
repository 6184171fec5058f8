#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Objects/IParamValueToText.h"

namespace Vantry::DataModel::Objects {

// Shows a value through a content template whose "{value}" fields become the value printed
// with a printf format, optionally rounded to significant digits, scaled to an SI prefix,
// stripped of trailing zeros and followed by a space. Reads typed text back as a real
// number with an optional SI prefix.
//
// The format may come from the user: it is printed only when it holds exactly one
// conversion of a double ("%[flags][width][.precision]" and one of f F e E g G, width and
// precision up to 64, "%%" allowed around it); any other format prints as "%.1f".
class CParamValueToText : public virtual IParamValueToText
{
public:
    // Longest printed number kept (a longer one is cut).
    static constexpr int kPrintedValueCapacity = 520;
    // Room for a formatted value: the printed number, the space, the prefix and the NUL.
    static constexpr int kFormattedValueCapacity = kPrintedValueCapacity + 2;
    // Bound of a format's width and precision.
    static constexpr int kMaxFormatField = 64;

    // The value format starts empty, whatever the format.
    explicit CParamValueToText(const char* pFormat, bool valueSuffix = false, const char* pContent = "{value}");
    // Copies every setting; the copy has its own changed event, without listeners.
    CParamValueToText(const CParamValueToText& other);
    CParamValueToText& operator=(const CParamValueToText&) = delete;
    ~CParamValueToText() override;

    Core::CCharString ValueToText(double value) const override;
    bool TextToValue(const char* pText, double& value) const override;
    IParamValueToText* Clone() const override;

    // Each setter fires the changed event only when the setting changes.
    void SetContent(const char* pContent);
    // Also derives the value format (the text between the first and the last character),
    // which becomes empty when that text is not valid.
    void SetFormat(const char* pFormat);
    // An empty or invalid text empties the value format and sets the format "%.1f"; any
    // other text sets the format "%" + text + "f".
    void SetValueFormat(const char* pValueFormat);
    void SetValueSuffix(bool valueSuffix);
    // 0 or below: no rounding.
    void SetSignificantDigits(int digits);
    void SetDropTrailingZeros(bool drop);
    void SetAddSpaceAfterValue(bool addSpace);

    // Never null.
    const char* GetContent() const;
    const char* GetFormat() const;
    const char* GetValueFormat() const;
    bool GetValueSuffix() const;
    int GetSignificantDigits() const;
    bool GetDropTrailingZeros() const;
    bool GetAddSpaceAfterValue() const;
    Core::IEventProvider& GetChangedEvent() const;

    // A value format is valid when null, empty, or "[flags][width][.precision]" alone
    // (flags among "-+ #0"), width and precision up to 64.
    static bool IsValidFormat(const char* pValueFormat);
    // True when the format can be printed with one double (see the class comment).
    static bool IsPrintableFormat(const char* pFormat);

    // Appends the value formatted by the settings.
    void AppendFormattedValue(Core::CCharString& text, double value) const;

protected:
    // A value formatted once and appended as often as a template asks for it.
    struct SFormattedValue
    {
        char text[kFormattedValueCapacity];
        int length = -1;
    };

    // Writes the value formatted by the settings into a buffer of kFormattedValueCapacity
    // bytes; returns its length.
    int FormatValue(double value, char* pBuffer) const;
    // Appends the formatted value to a template sink, formatting it on first use.
    template <class Sink>
    void AppendCachedValue(Sink& sink, SFormattedValue& formatted, double value) const
    {
        if (formatted.length < 0)
            formatted.length = FormatValue(value, formatted.text);
        sink.Append(formatted.text, formatted.length);
    }
    void NotifyChanged();

private:
    void SetFormatText(const char* pFormat);
    // Stores a setting and fires the changed event when it differs.
    template <class T>
    void ChangeSetting(T& setting, T value);

    Core::CCharString m_Content;
    Core::CCharString m_Format;
    Core::CCharString m_ValueFormat;
    bool m_bValueSuffix;
    // Observers subscribe through const paths; the list is not part of the value.
    mutable Core::CEventProvider m_ChangedEvent;
    int m_nSignificantDigits = -1;
    bool m_bDropTrailingZeros = false;
    bool m_bAddSpaceAfterValue = false;
    // The format passed IsPrintableFormat.
    bool m_bFormatPrintable = false;
};

} // namespace Vantry::DataModel::Objects
