/*
 * Shows a message box and then runs the action tied to the chosen button. The button index links
 * everything: the factory stores labels and action ids under it, Link puts the action pointers at
 * the same places, and Execute uses the index that the box returns to set the result parameter and
 * pick the action.
 */
#include "Vantry/AppEngine/GUIActions/CShowMessageBoxAction.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/GUI/GUIServices.h"

#include <cstdio>
#include <cstring>

namespace Vantry::AppEngine::GUIActions {

CShowMessageBoxAction::CShowMessageBoxAction(const char* pTitle, const char* pMessage)
    : m_Title(pTitle), m_Message(pMessage)
{
}

bool CShowMessageBoxAction::Link(IAppModelConnect& model)
{
    // Clears the pointers of an earlier link first, so places not looked up below stay null.
    Unlink();
    Core::IMessageLog* pLog = GetMessageLog();
    bool linked = true;
    // Goes only as far as the labelled buttons; an action id given for a button without a label is
    // not looked up.
    for (int i = 0; i < m_ButtonCount; ++i)
        linked = LinkOptionalObject(model, m_ActionIds[i], "action", pLog, m_pActions[i]) && linked;
    linked = LinkOptionalObject(model, m_ResultParamId, "writable parameter", pLog, m_pResultParam) && linked;
    return linked;
}

void CShowMessageBoxAction::Unlink()
{
    for (auto*& pAction : m_pActions)
        pAction = nullptr;
    m_pResultParam = nullptr;
}

void CShowMessageBoxAction::Execute()
{
    GUI::CMessageBoxRequest request;
    request.text = m_Message.GetString();
    request.title = m_Title.GetString();
    for (int i = 0; i < m_ButtonCount; ++i)
        request.buttons[i] = m_Labels[i].GetString();
    request.buttonCount = m_ButtonCount;
    request.timeoutSeconds = m_TimeoutSeconds;
    request.style = m_Style;
    int chosen = GUI::ShowMessageBoxWithButtons(request);
    // A negative result is no button index, so the configured close button stands in for it, in
    // the parameter as well as for the action.
    if (chosen < 0)
        chosen = m_CloseButton;
    if (m_pResultParam)
    {
        // Set before the action runs, so that the action finds the new value.
        m_pResultParam->BeginCapture();
        m_pResultParam->SetValue(chosen);
        m_pResultParam->EndCapture();
    }
    // The bounds are tested because chosen may come from m_CloseButton, and the pointer because a
    // button may have no action.
    if (chosen >= 0 && chosen < kMaxButtons && m_pActions[chosen])
        m_pActions[chosen]->Execute();
}

ICustomAction* CShowMessageBoxActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new CShowMessageBoxAction(attributes.GetValue("title"), attributes.GetValue("message"));
    pAction->SetMessageLog(GetMessageLog());
    static constexpr std::pair<const char*, int32_t> kStyles[] = {
        {"info", 1}, {"warning", 3}, {"error", 2}, {"none", 0}};
    // A style that is not in the table leaves m_Style as it was constructed.
    if (const char* pStyle = attributes.GetValue("style"))
        for (const auto& [pName, code] : kStyles)
            if (std::strcmp(pStyle, pName) == 0)
                pAction->m_Style = code;
    pAction->m_TimeoutSeconds = GetIntAttribute(attributes, "timeout", -1);
    // Large enough for both patterns: even a ten-digit index gives 26 characters in
    // "button%d_action_id", plus the terminator.
    char name[32];
    for (int i = 0; i < CShowMessageBoxAction::kMaxButtons; ++i)
    {
        std::snprintf(name, sizeof name, "button%d", i);
        const char* pLabel = attributes.GetValue(name);
        // Labels must run on from button0 without a gap: with only button0 and button2 given, the
        // count is still 1 when i is 2, so button2 is dropped.
        if (pLabel && pAction->m_ButtonCount == i)
        {
            pAction->m_Labels[i] = pLabel;
            pAction->m_ButtonCount = i + 1;
        }
        std::snprintf(name, sizeof name, "button%d_action_id", i);
        pAction->m_ActionIds[i] = attributes.GetValue(name);
    }
    if (const char* pClose = attributes.GetValue("close_button"))
        for (int i = 0; i < CShowMessageBoxAction::kMaxButtons; ++i)
        {
            std::snprintf(name, sizeof name, "button%d", i);
            // The match is exact: "button1" gives 1, and other text leaves m_CloseButton
            // unchanged.
            if (std::strcmp(pClose, name) == 0)
                pAction->m_CloseButton = i;
        }
    pAction->m_ResultParamId = attributes.GetValue("result_param_id");
    return pAction;
}

} // namespace Vantry::AppEngine::GUIActions
