/*
 * Binds small recording classes to each kind of command and checks that running the command
 * reaches the bound member function. The targets log their calls in strings and counters, which
 * the tests read back after Execute. Commands are mostly run through their interfaces, as a caller
 * that knows just the argument and return types would do it. The last test adds a wrapper that
 * stores the argument, turning a one-argument command into a plain ICommand, and follows who
 * deletes that argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TArgCommandWrapper.h"
#include "Vantry/Core/TArgReturnCommand.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TConstArgCommand.h"
#include "Vantry/Core/TConstCommand.h"
#include "Vantry/Core/TReturnCommand.h"

using namespace Vantry::Core;

namespace {

class CTarget
{
public:
    virtual ~CTarget() = default;
    void Touch() { m_Log += "touch;"; }
    void Peek() const { ++m_nPeeks; }
    // Virtual, so that a command built from &CTarget::Take has an override to dispatch to.
    virtual void Take(int value) { m_Log += "take" + std::to_string(value) + ";"; }
    void Show(int value) const { m_nPeeks += value; }
    int Answer() { return 42; }
    std::string Twice(int value) { return std::to_string(2 * value); }

    std::string m_Log;
    // Mutable because the const members Peek and Show have no other way to leave a trace.
    mutable int m_nPeeks = 0;
};

class CDerivedTarget : public CTarget
{
public:
    void Take(int value) override { m_Log += "derived" + std::to_string(value) + ";"; }
};

class CPayload
{
public:
    explicit CPayload(int& destroyed) : m_Destroyed(destroyed) {}
    virtual ~CPayload() { ++m_Destroyed; }
    // Refers to a counter outside the payload, so the count can still be read after the payload is
    // deleted.
    int& m_Destroyed;
    int m_nValue = 7;
};

class CPayloadUser
{
public:
    void Use(CPayload* pPayload) { m_nSeen = pPayload->m_nValue; }
    int m_nSeen = 0;
};

TEST(CommandTest, MemberCommandsCallTheirObject)
{
    CTarget target;
    TCommand<CTarget> touch(&target, &CTarget::Touch);
    TConstCommand<CTarget> peek(&target, &CTarget::Peek);
    TArgCommand<CTarget, int> take(&target, &CTarget::Take);
    TConstArgCommand<CTarget, int> show(&target, &CTarget::Show);
    TReturnCommand<CTarget, int> answer(&target, &CTarget::Answer);
    TArgReturnCommand<CTarget, std::string, int> twice(&target, &CTarget::Twice);

    static_cast<ICommand&>(touch).Execute();
    static_cast<ICommand&>(peek).Execute();
    static_cast<TIArgCommand<int>&>(take).Execute(3);
    static_cast<TIArgCommand<int>&>(show).Execute(5);
    EXPECT_EQ(static_cast<TIReturnCommand<int>&>(answer).Execute(), 42);
    // The extra parentheses keep the comma in the template argument list from splitting the
    // macro's arguments.
    EXPECT_EQ((static_cast<TIArgReturnCommand<std::string, int>&>(twice).Execute(21)), "42");

    EXPECT_EQ(target.m_Log, "touch;take3;");
    // One from Peek plus 5 from Show.
    EXPECT_EQ(target.m_nPeeks, 6);
}

TEST(CommandTest, ArgCommandRunsOverrideAndIgnoresNulls)
{
    CDerivedTarget derived;
    // The member pointer names the base function, but the call is still virtual and lands in the
    // override.
    TArgCommand<CTarget, int>(&derived, &CTarget::Take).Execute(1);
    EXPECT_EQ(derived.m_Log, "derived1;");

    CTarget target;
    // With either the object or the member function null, Execute has to return without calling
    // anything.
    TArgCommand<CTarget, int>(nullptr, &CTarget::Take).Execute(1);
    TArgCommand<CTarget, int>(&target, nullptr).Execute(1);
    EXPECT_EQ(target.m_Log, "");
}

TEST(CommandTest, WrapperRunsWithStoredArgumentAndDeletesItWhenOwned)
{
    for (const bool owned : {true, false}) {
        int destroyed = 0;
        CPayloadUser user;
        auto* pPayload = new CPayload(destroyed);
        {
            using Cmd = TArgCommand<CPayloadUser, CPayload*>;
            TArgCommandWrapper<Cmd> wrapper(Cmd(&user, &CPayloadUser::Use), pPayload, owned);
            static_cast<ICommand&>(wrapper).Execute();
            EXPECT_EQ(user.m_nSeen, 7);
            // Running the command must not consume the argument; an owned payload lives until the
            // wrapper's scope ends.
            EXPECT_EQ(destroyed, 0);
        }
        // The wrapper is gone by now. When it did not own the payload the test deletes it, after
        // this check so that its own delete is not counted.
        EXPECT_EQ(destroyed, owned ? 1 : 0);
        if (!owned)
            delete pPayload;
    }
}

} // namespace
