#pragma once

// The shared steps of skin widgets under test: a handler over a resources manager that notes
// the images and cursors asked of it (answering none, with a transparency set by the test),
// a folder of image files named as skins name them, and lookups in the handler's model.

#include "AttributesTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "SkinUIHandlerTestSupport.h"

#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/GUI/CResourcesManager.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/GraphicResourcesManager.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace SkinWidgetTest {

using Texts = std::vector<std::string>;

// The last component of a path.
inline std::string BaseName(const char* pPath)
{
    const std::string path(pPath ? pPath : "");
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline std::string ScaleText(double scale)
{
    std::ostringstream text;
    text << scale;
    return text.str();
}

// Notes "masked <image> <mask or -> <scale>", "image <name> <scale>" and "alpha <name> <scale>";
// answers no bitmap and the transparency the test sets.
class CRecordingGraphicResources : public virtual Vantry::Graphics::IGraphicResourcesManager
{
public:
    void Lock() override {}
    void Unlock() override {}
    bool TryLock() override { return true; }
    Vantry::Graphics::ISharedBitmap* GetGrayBitmap(const char* pName, double scale) override
    {
        calls.push_back("gray " + BaseName(pName) + " " + ScaleText(scale));
        return nullptr;
    }
    Vantry::Graphics::ISharedBitmap* GetAlphaMask(const char* pName, double scale) override
    {
        calls.push_back("alpha " + BaseName(pName) + " " + ScaleText(scale));
        return nullptr;
    }
    Vantry::Graphics::ISharedBitmap* GetImage(const char* pName, bool* pHasTransparency, double scale) override
    {
        calls.push_back("image " + BaseName(pName) + " " + ScaleText(scale));
        if (pHasTransparency)
            *pHasTransparency = transparent;
        return nullptr;
    }
    Vantry::Graphics::ISharedBitmap* GetMaskedImage(const char* pName, const char* pMaskName, bool* pHasTransparency,
                                                    double scale) override
    {
        const std::string mask = pMaskName && *pMaskName ? BaseName(pMaskName) : "-";
        calls.push_back("masked " + BaseName(pName) + " " + mask + " " + ScaleText(scale));
        if (pHasTransparency)
            *pHasTransparency = transparent;
        return nullptr;
    }
    Vantry::Graphics::I2DGraphics* CreateGrayBitmapGraphics(const char*, double, double) override { return nullptr; }
    Vantry::Graphics::I2DGraphics* CreateAlphaMaskGraphics(const char*, double, double) override { return nullptr; }
    Vantry::Graphics::I2DGraphics* CreateImageGraphics(const char*, double, double) override { return nullptr; }
    Vantry::Graphics::I2DGraphics* CreateMaskedImageGraphics(const char*, const char*, double, double) override
    {
        return nullptr;
    }
    void Purge(bool) override {}
    void Trim() override {}
    void SetMemoryBudget(std::int64_t) override {}

    Texts calls;
    bool transparent = false;
};

class CRecordingResources : public virtual Vantry::GUI::IResourcesManager
{
public:
    Vantry::Graphics::IGraphicResourcesManager& GetGraphicResources() override { return graphics; }
    // Like the platform, makes no cursor from an image.
    Vantry::GUI::ICursor* GetCursor(const char* pName) override
    {
        cursors.push_back(BaseName(pName));
        return nullptr;
    }
    void Purge(bool) override {}
    void Trim() override {}

    CRecordingGraphicResources graphics;
    Texts cursors;
};

// A native widget that notes its drawing mode and immediate redraw, and draws through the
// graphics the test gives it.
class CRecordingNativeWidget : public Vantry::GUI::CWidget
{
public:
    bool CreateNativeView(Vantry::GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
    void SetDrawMode(int mode) override
    {
        drawMode = mode;
        CWidget::SetDrawMode(mode);
    }
    bool SetImmediateRedraw(bool immediate) override
    {
        immediateRedraw = immediate;
        return CWidget::SetImmediateRedraw(immediate);
    }
    Vantry::Graphics::I2DGraphics* GetGraphics() const override { return pGraphics; }

    int drawMode = -1;
    bool immediateRedraw = false;
    Vantry::Graphics::I2DGraphics* pGraphics = nullptr;
};

// A handler over the recording resources, with its parser's root in a folder of its own.
class CSkinWidgetFixture : public SkinUIHandlerTest::CHandlerFixture
{
protected:
    CSkinWidgetFixture()
    {
        pHandler = std::make_unique<Vantry::AppEngine::CSkinUIElementsHandler>(&log, &parser, &skinData, &resources,
                                                                               nullptr);
        folder = m_TemporaryFolder.Path();
        parser.SetRootPath(folder.c_str());
    }
    ~CSkinWidgetFixture() override
    {
        skinData.GetSkinModel().Clear();
        skinData.Reset();
        pHandler.reset();
    }

    // Empty files in the fixture folder.
    void MakeFiles(const Texts& names)
    {
        for (const std::string& name : names)
        {
            const std::string path = folder + "/" + name;
            if (FILE* pFile = std::fopen(path.c_str(), "w"))
                std::fclose(pFile);
        }
    }

    Vantry::AppEngine::ISkinModel& Model() { return Handler().GetModelFactory().GetSkinModel(); }
    void Reference(const char* pId) { Handler().GetModelFactory().GetReferencedIds().AddId(pId); }
    Vantry::Runtime::IDynamicObject* Find(const char* pId) { return Model().GetObjects().FindObject(pId); }
    template <class I>
    I* FindAs(const char* pId)
    {
        return Vantry::Runtime::QueryInterfaceAs<I>(Find(pId));
    }
    int CountObjects()
    {
        std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> names(
            Model().GetObjects().CreateNameIterator());
        int count = 0;
        for (names->Begin(); !names->IsEnd(); names->Next())
            ++count;
        return count;
    }

    CRecordingResources resources;
    TestSupport::CTemporaryFolder m_TemporaryFolder{"skinwidget"};
    std::string folder;
    // Widgets that outlive the model objects published over them.
    Vantry::GUI::LightWidgets::CGraphicsLightWidget light{nullptr, true};
    Vantry::GUI::LightWidgets::CGraphicsLightWidget otherLight{nullptr, true};
    CRecordingNativeWidget native;
};

} // namespace SkinWidgetTest
