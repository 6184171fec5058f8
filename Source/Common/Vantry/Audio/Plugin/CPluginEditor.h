#pragma once

#include "Vantry/Graphics/IConst2DSize.h"

struct NSView;

namespace Vantry::Audio::Plugin {

class IPluginGUI;

// What a plug-in format asks of the editor.
class IPluginEditor : public virtual Graphics::IConst2DSize
{
public:
    ~IPluginEditor() override = default;
    virtual bool Open(NSView* pParentView) = 0;
    virtual void Close() = 0;
    virtual void SetScaleFactor(double scale) = 0;
    virtual void Idle() = 0;
};

// The editor face of a GUI object (not owned), which embeds it.
class CPluginEditor : public virtual IPluginEditor
{
public:
    explicit CPluginEditor(IPluginGUI& gui);
    CPluginEditor(const CPluginEditor&) = delete;
    CPluginEditor& operator=(const CPluginEditor&) = delete;

    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeEvent() const override;
    ~CPluginEditor() override;
    // Opens the GUI object in the parent, then shows it; the open's result.
    bool Open(NSView* pParentView) override;
    void Close() override;
    void SetScaleFactor(double scale) override;
    // Nothing to do.
    void Idle() override;
    IPluginGUI& GetGUI() const { return m_GUI; }

private:
    IPluginGUI& m_GUI;
};

} // namespace Vantry::Audio::Plugin
