/*
 * Tracks a set of buttons through their events and moves the default mark to the one whose focus
 * changed last. Each entry holds the listeners AddButton subscribed: a focus command leading to
 * SetDefaultButton and, for widgets, a deleted command leading to RemoveButton. The commands point
 * back at the manager, so they are unsubscribed when a button is dropped and when the manager is
 * destroyed.
 */
#include "Vantry/GUI/Widgets/CDefaultButtonManager.h"

#include <algorithm>

#include "Vantry/GUI/CWidget.h"

namespace Vantry::GUI {

// Drops its button from the manager when the button's widget goes.
class CDefaultButtonManager::CButtonDeletedCommand : public virtual Core::ICommand
{
public:
    CButtonDeletedCommand(CDefaultButtonManager* pManager, IButton* pButton) : m_pManager(pManager), m_pButton(pButton)
    {
    }
    void Execute() override { m_pManager->OnButtonDeleted(m_pButton); }

private:
    CDefaultButtonManager* m_pManager;
    IButton* m_pButton;
};

CDefaultButtonManager::~CDefaultButtonManager()
{
    RemoveAllButtons();
}

void CDefaultButtonManager::AddButton(IButton* pButton)
{
    if (!pButton)
        return;
    SEntry entry;
    entry.pButton = pButton;
    // The event's address is stored so that Unsubscribe need not call the button, which may
    // already be partly destroyed.
    entry.pFocusEvent = &pButton->GetFocusChangedEvent();
    entry.pFocusCommand = new CButtonFocusCommand(this, pButton);
    entry.pFocusEvent->AddListener(entry.pFocusCommand);
    // A button that is not a CWidgetRoot gets no deleted listener; its owner has to call
    // RemoveButton before destroying it.
    if (auto* pWidget = dynamic_cast<CWidgetRoot*>(pButton))
    {
        entry.pDeletedEvent = &pWidget->GetDeletedEvent();
        entry.pDeletedCommand = new CButtonDeletedCommand(this, pButton);
        entry.pDeletedEvent->AddListener(entry.pDeletedCommand);
    }
    m_Entries.push_back(entry);
}

void CDefaultButtonManager::RemoveButton(IButton* pButton)
{
    auto found = std::find_if(m_Entries.begin(), m_Entries.end(),
                              [pButton](const SEntry& entry) { return entry.pButton == pButton; });
    if (found == m_Entries.end())
        return;
    // The entry is copied because erase invalidates the iterator, and it leaves the list before
    // its listeners are removed.
    SEntry entry = *found;
    m_Entries.erase(found);
    Unsubscribe(entry);
    // Keeps a later SetDefaultButton from calling SetDefault(false) on a button that is gone.
    if (m_pDefaultButton == pButton)
        m_pDefaultButton = nullptr;
}

void CDefaultButtonManager::SetDefaultButton(IButton* pButton)
{
    if (pButton)
    {
        // The check keeps repeated focus changes from subscribing the same button again.
        if (!IsRegistered(pButton))
            AddButton(pButton);
        // With A current and B passed, A is unmarked, then B marked. If A is passed again it is
        // unmarked and marked, and so ends up marked.
        if (m_pDefaultButton)
            m_pDefaultButton->SetDefault(false);
        pButton->SetDefault(true);
    }
    m_pDefaultButton = pButton;
}

void CDefaultButtonManager::RemoveAllButtons()
{
    std::vector<SEntry> entries;
    // The swap empties m_Entries before the first listener is removed.
    entries.swap(m_Entries);
    for (SEntry& entry : entries)
        Unsubscribe(entry);
}

bool CDefaultButtonManager::IsRegistered(const IButton* pButton) const
{
    return std::any_of(m_Entries.begin(), m_Entries.end(),
                       [pButton](const SEntry& entry) { return entry.pButton == pButton; });
}

void CDefaultButtonManager::Unsubscribe(SEntry& entry)
{
    entry.pFocusEvent->RemoveListener(entry.pFocusCommand, true);
    // Null for buttons that had no deleted event in AddButton.
    if (entry.pDeletedEvent)
        entry.pDeletedEvent->RemoveListener(entry.pDeletedCommand, true);
}

void CDefaultButtonManager::OnButtonDeleted(IButton* pButton)
{
    // The button is partly destroyed: only the event providers of its widget are touched.
    RemoveButton(pButton);
}

} // namespace Vantry::GUI
