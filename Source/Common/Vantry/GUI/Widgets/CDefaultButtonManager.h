#pragma once

// Keeps, for one window, the push buttons among which the one whose focus changed last is
// the default button. Buttons are not owned: a registered native button that is destroyed
// leaves the set on its own, and owners may drop one with RemoveButton.

#include <vector>

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/GUI/Widgets/IButton.h"

namespace Vantry::GUI {

class CDefaultButtonManager
{
public:
    // Makes its button the default one.
    class CButtonFocusCommand : public virtual Core::ICommand
    {
    public:
        CButtonFocusCommand(CDefaultButtonManager* pManager, IButton* pButton)
            : m_pManager(pManager), m_pButton(pButton)
        {
        }
        void Execute() override { m_pManager->SetDefaultButton(m_pButton); }

    private:
        CDefaultButtonManager* m_pManager;
        IButton* m_pButton;
    };

    CDefaultButtonManager() = default;
    CDefaultButtonManager(const CDefaultButtonManager&) = delete;
    CDefaultButtonManager& operator=(const CDefaultButtonManager&) = delete;
    virtual ~CDefaultButtonManager();

    void AddButton(IButton* pButton);
    // Drops the button; it stops being the current default (its mark stays).
    void RemoveButton(IButton* pButton);
    // Null forgets the current default button and leaves its mark.
    void SetDefaultButton(IButton* pButton);
    IButton* GetDefaultButton() const { return m_pDefaultButton; }
    // The current default button and its mark stay.
    void RemoveAllButtons();

private:
    class CButtonDeletedCommand;

    struct SEntry
    {
        IButton* pButton = nullptr;
        Core::IEventProvider* pFocusEvent = nullptr;
        Core::ICommand* pFocusCommand = nullptr;
        // The native widget's deleted event, when the button has one.
        Core::IEventProvider* pDeletedEvent = nullptr;
        Core::ICommand* pDeletedCommand = nullptr;
    };

    bool IsRegistered(const IButton* pButton) const;
    static void Unsubscribe(SEntry& entry);
    void OnButtonDeleted(IButton* pButton);

    IButton* m_pDefaultButton = nullptr;
    std::vector<SEntry> m_Entries;
};

} // namespace Vantry::GUI
