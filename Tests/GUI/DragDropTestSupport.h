/*
 * Stands in for the outside parties of a drag, namely mouse, data providers, data receivers and
 * commands, so that tests can drive sources and targets without a real drag. Providers and
 * receivers hand out their formats as heap-allocated iterators, which the caller owns and deletes;
 * Texts does this for a test that wants a plain list. Answers are fixed at construction or through
 * public fields, and calls are recorded for the test to inspect. The logging target and the named
 * commands append to a log owned by the test, which must outlive them. Join turns that log into
 * one string and empties it.
 */
#pragma once

// Drag sources, drop targets, providers and receivers for the drag-and-drop tests.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/GUI/CDragDropSourceBase.h"
#include "Vantry/GUI/CDragDropTargetBase.h"
#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/IMouseEvent.h"

namespace DragDropTest {

using namespace Vantry;
using namespace Vantry::GUI;

// The texts of a list, in order.
class CTextsIterator : public Containers::IConstValueIterator<const char*>
{
public:
    // Keeps its own copy of the texts, so it stays valid when the provider or receiver that
    // created it changes or goes away.
    explicit CTextsIterator(std::vector<std::string> texts) : m_Texts(std::move(texts)) {}
    bool IsEnd() const override { return m_Index >= m_Texts.size(); }
    void Close() override { m_Index = m_Texts.size(); }
    void Begin() override { m_Index = 0; }
    void Next() override { ++m_Index; }
    // Must not be called at the end, as the index is not checked. The pointer is valid only as
    // long as the iterator lives.
    const char* GetValue() const override { return m_Texts[m_Index].c_str(); }

private:
    std::vector<std::string> m_Texts;
    size_t m_Index = 0;
};

// Takes ownership of the iterator and deletes it. Null gives an empty list, so a test cannot tell
// the two apart through this function.
inline std::vector<std::string> Texts(Containers::IConstValueIterator<const char*>* pIterator)
{
    std::vector<std::string> texts;
    if (!pIterator)
        return texts;
    // Each text is copied into a string here, because the pointers die with the iterator below.
    for (pIterator->Begin(); !pIterator->IsEnd(); pIterator->Next())
        texts.push_back(pIterator->GetValue());
    delete pIterator;
    return texts;
}

// Kinds 0 Alt, 1 Shift, 2 Cmd, 3 Ctrl.
class CTestMouseEvent : public virtual IMouseEvent
{
public:
    explicit CTestMouseEvent(Core::C2DPoint position = Core::C2DPoint(0, 0), std::set<int> modifiers = {},
                             bool left = true)
        : m_Position(position), m_Modifiers(std::move(modifiers)), m_bLeft(left)
    {
    }
    INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    Core::C2DPoint GetPosition() const override { return m_Position; }
    bool IsModifierKeyDown(int kind) const override { return m_Modifiers.count(kind) != 0; }
    // Button 0 is the left one and the only one that can be down, which is why IsAnyButtonDown
    // gives the same flag.
    bool IsButtonDown(int button) const override { return button == 0 && m_bLeft; }
    bool IsAnyButtonDown() const override { return m_bLeft; }

private:
    Core::C2DPoint m_Position;
    std::set<int> m_Modifiers;
    bool m_bLeft;
    Vantry::GUI::Private::CDummyEvent m_Dummy;
};

// Supplies fixed bytes per format and counts the requests.
class CTestProvider : public virtual IClipboardDataProvider
{
public:
    explicit CTestProvider(std::map<std::string, std::string> bytes, bool writesData = true)
        : data(std::move(bytes)), writes(writesData)
    {
    }
    // The map is sorted by key, so GetFormats lists the formats alphabetically whatever order the
    // test wrote them in.
    std::map<std::string, std::string> data;
    bool writes;
    bool noFormats = false;
    // Mutable because SaveDataForType is const but has to record the call.
    mutable std::vector<std::string> requests;

    Containers::IConstValueIterator<const char*>* GetFormats() const override
    {
        if (noFormats)
            return nullptr;
        std::vector<std::string> formats;
        for (const auto& [format, bytes] : data)
            formats.push_back(format);
        return new CTextsIterator(formats);
    }
    bool SaveDataForType(System::IClipboard& clipboard, const char* format) const override
    {
        // Noted before the checks, so requests that are refused show up as well. The format
        // becomes a std::string and must not be null.
        requests.push_back(format);
        const auto found = data.find(format);
        if (!writes || found == data.end())
            return false;
        // The size is passed along, so the bytes may contain zeros. The clipboard's own answer
        // decides the result.
        return clipboard.SetData(found->second.data(), static_cast<int>(found->second.size()), format);
    }
};

// Accepts formats; can or cannot load; records what it loaded.
class CTestReceiver : public virtual IClipboardDataReceiver
{
public:
    explicit CTestReceiver(std::vector<std::string> accepted, bool canLoadData = true, bool loadsData = true)
        : formats(std::move(accepted)), canLoad(canLoadData), loads(loadsData)
    {
    }
    std::vector<std::string> formats;
    bool canLoad;
    // What LoadData returns, whether or not the clipboard had any bytes.
    bool loads;
    // When set, CanLoadData answers whether the clipboard holds the first format.
    bool checksClipboard = false;
    int loadCalls = 0;
    std::vector<std::string> loaded; // the bytes of the first format

    Containers::IConstValueIterator<const char*>* GetFormats() const override { return new CTextsIterator(formats); }
    bool CanLoadData(System::IClipboard& clipboard) override
    {
        if (checksClipboard)
            return !formats.empty() && clipboard.HasFormat(formats[0].c_str());
        return canLoad;
    }
    bool LoadData(System::IClipboard& clipboard) override
    {
        // Counted first, so a load that fails or finds no data counts too.
        ++loadCalls;
        if (!formats.empty())
        {
            // A null buffer means the format is absent; loaded then stays as it was.
            if (Core::IConstBuffer* pBuffer = clipboard.GetData(formats[0].c_str()))
            {
                loaded.emplace_back(static_cast<const char*>(pBuffer->GetBytes()),
                                    static_cast<size_t>(pBuffer->GetSize()));
                // The buffer from GetData belongs to the caller.
                delete pBuffer;
            }
        }
        return loads;
    }
};

// A target base that writes its calls into a shared log.
class CLoggingTarget : public CDragDropTargetBase
{
public:
    CLoggingTarget(std::string targetName, std::vector<std::string>* pTargetLog)
        : name(std::move(targetName)), pLog(pTargetLog)
    {
    }
    std::string name;
    std::vector<std::string>* pLog;

    DragDropOperation OnDragEnter(System::IClipboard& c, const IMouseEvent& e, int allowed) override
    {
        // The base call is evaluated before Note runs, so the log gets the base's answer, and
        // anything that listeners write to the same log during the call stands before this entry.
        return Note("enter", CDragDropTargetBase::OnDragEnter(c, e, allowed));
    }
    DragDropOperation OnDragOver(System::IClipboard& c, const IMouseEvent& e, int allowed) override
    {
        return Note("over", CDragDropTargetBase::OnDragOver(c, e, allowed));
    }
    void OnDragLeave() override
    {
        // Written before the base call, unlike the other methods, since there is no result to wait
        // for.
        pLog->push_back(name + " leave");
        CDragDropTargetBase::OnDragLeave();
    }
    DragDropOperation OnPrepareDrop(System::IClipboard& c, const IMouseEvent& e, int allowed) override
    {
        return Note("prepare", CDragDropTargetBase::OnPrepareDrop(c, e, allowed));
    }
    DragDropOperation OnDrop(System::IClipboard& c, const IMouseEvent& e, int allowed) override
    {
        return Note("drop", CDragDropTargetBase::OnDrop(c, e, allowed));
    }

private:
    DragDropOperation Note(const char* what, DragDropOperation operation)
    {
        // The operation is written as a number: a move on entering the target "first" gives "first
        // enter 2".
        pLog->push_back(name + " " + what + " " + std::to_string(operation));
        return operation;
    }
};

// A command that notes its name.
class CNamedCommand : public Core::ICommand
{
public:
    CNamedCommand(std::string commandName, std::vector<std::string>* pCommandLog)
        : name(std::move(commandName)), pLog(pCommandLog)
    {
    }
    void Execute() override { pLog->push_back(name); }
    std::string name;
    std::vector<std::string>* pLog;
};

// Takes the log by reference because it clears it, so each check sees just what happened since the
// last one. The entries "active" and "op" give "active, op"; an empty log gives an empty string.
inline std::string Join(std::vector<std::string>& log)
{
    std::string all;
    for (const std::string& line : log)
        all += (all.empty() ? "" : ", ") + line;
    log.clear();
    return all;
}

} // namespace DragDropTest
