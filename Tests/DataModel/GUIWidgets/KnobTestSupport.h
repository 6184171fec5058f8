/*
 * Lets a test hand wheel and key input straight to a widget's mouse or keyboard target, without
 * going through a window. Each event is fixed when it is built: the getters return the
 * constructor's values, and a modifier counts as held if its number is in the given set. The
 * native event is borrowed from a dummy held inside the event, so a reference to it is valid only
 * as long as the event object itself.
 */
#pragma once

// Wheel and key events of the knob and slider tests.

#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/EVirtualKey.h"
#include "Vantry/GUI/IKeyEvent.h"
#include "Vantry/GUI/IMouseWheelEvent.h"

#include <set>
#include <utility>

namespace KnobTest {

namespace Keys = Vantry::GUI::Keys;

class CKnobWheelEvent : public virtual Vantry::GUI::IMouseWheelEvent
{
public:
    // With no modifiers given, IsModifierKeyDown answers false for every kind.
    explicit CKnobWheelEvent(int delta, std::set<int> modifiers = {})
        : m_Delta(delta), m_Modifiers(std::move(modifiers))
    {
    }
    Vantry::GUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    int GetDelta() const override { return m_Delta; }
    bool IsModifierKeyDown(int kind) const override { return m_Modifiers.count(kind) != 0; }

private:
    int m_Delta;
    std::set<int> m_Modifiers;
    Vantry::GUI::Private::CDummyEvent m_Dummy;
};

class CKnobKeyEvent : public virtual Vantry::GUI::IKeyEvent
{
public:
    // The character stays 0 unless given, which suits keys such as the arrows; a character key
    // needs Keys::kCharacter together with its character.
    CKnobKeyEvent(Keys::EVirtualKey key, int character = 0, std::set<int> modifiers = {})
        : m_Key(key), m_Character(character), m_Modifiers(std::move(modifiers))
    {
    }
    Vantry::GUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    Keys::EVirtualKey GetKey() const override { return m_Key; }
    int GetCharacter() const override { return m_Character; }
    bool IsModifierKeyDown(int kind) const override { return m_Modifiers.count(kind) != 0; }
    // Every event counts as a single press; a test that needs a held key has to send several
    // events.
    int GetRepeatCount() const override { return 1; }

private:
    Keys::EVirtualKey m_Key;
    int m_Character;
    std::set<int> m_Modifiers;
    Vantry::GUI::Private::CDummyEvent m_Dummy;
};

inline CKnobKeyEvent KnobChar(int character, std::set<int> modifiers = {})
{
    return CKnobKeyEvent(Keys::kCharacter, character, std::move(modifiers));
}

} // namespace KnobTest
