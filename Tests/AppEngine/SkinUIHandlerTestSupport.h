#pragma once

// A skin UI element handler over a real skin parser and per-skin data (with its skin model),
// all reporting to one memory log, and helpers that register test elements.

#include "SkinParserTestSupport.h"

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/Graphics/Fonts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SkinUIHandlerTest {

using Vantry::AppEngine::CSkinUIElementsHandler;
using CHandlerState = CSkinUIElementsHandler::CHandlerState;
using Texts = std::vector<std::string>;

// Notes in which kind of owner it was opened.
class CHandlerTestOpened : public Vantry::GUI::IChildCreate
{
public:
    bool CreateIn(Vantry::GUI::ILightWidget* pParent) override { return Note("light", pParent); }
    bool CreateIn(Vantry::GUI::IWidget* pParent) override { return Note("widget", pParent); }
    bool CreateIn(Vantry::GUI::IWindow* pParent) override { return Note("window", pParent); }

    Texts opened;
    const void* pOwner = nullptr;

private:
    bool Note(const char* pKind, const void* pParent)
    {
        opened.emplace_back(pKind);
        pOwner = pParent;
        return true;
    }
};

// Answers the function's result; notes its deletion.
class CHandlerTestReturnCommand : public Vantry::Core::TIReturnCommand<bool>
{
public:
    CHandlerTestReturnCommand(std::function<bool()> function, bool* pDeleted = nullptr)
        : m_Function(std::move(function)), m_pDeleted(pDeleted)
    {
    }
    ~CHandlerTestReturnCommand() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    bool Execute() override { return m_Function(); }

private:
    std::function<bool()> m_Function;
    bool* m_pDeleted;
};

class CHandlerFixture : public ::testing::Test
{
protected:
    CHandlerFixture() { parser.SetRootElementName(""); }
    ~CHandlerFixture() override { pHandler.reset(); }

    CSkinUIElementsHandler& Handler() { return *pHandler; }

    // Registers the element with the handler (start and end may be empty).
    void Element(const char* pName, std::function<bool(const Vantry::Containers::IConstNamedAttributes&)> start,
                 std::function<bool()> end = {})
    {
        Handler().RegisterElement(pName, start ? new SkinParserTest::CStartFunction(std::move(start)) : nullptr,
                                  end ? new SkinParserTest::CEndFunction(std::move(end)) : nullptr);
    }

    // The texts of the log's messages of the type, in order.
    Texts Messages(int type) const
    {
        Texts texts;
        for (const auto& entry : log.GetEntries())
            if (entry.type == type)
                texts.emplace_back(entry.text.GetString());
        return texts;
    }

    // A default state whose font has the size and size mode.
    static CHandlerState StateWithFont(int size, int mode)
    {
        CHandlerState state;
        state.font.GetDescription().SetSize(size, mode);
        state.fontSizeMode = mode;
        return state;
    }

    int TopFontSize() { return Handler().GetCurrentFont().font.GetDescription().GetSize(); }

    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser{&log};
    Vantry::AppEngine::CGUISkinData skinData{nullptr, nullptr, nullptr, nullptr, &log};
    std::unique_ptr<CSkinUIElementsHandler> pHandler =
        std::make_unique<CSkinUIElementsHandler>(&log, &parser, &skinData, nullptr, nullptr);
};

} // namespace SkinUIHandlerTest
