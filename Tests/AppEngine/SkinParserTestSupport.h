#pragma once

// Helpers of the skin parser tests: recording handlers and message lists.

#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SkinParserTest {

using Vantry::AppEngine::CSkinParser;
using Vantry::Containers::IConstNamedAttributes;
using Events = std::vector<std::string>;

// " name=value" for every attribute, sorted by name.
inline std::string DescribeAttributes(const IConstNamedAttributes& attributes)
{
    std::map<std::string, std::string> pairs;
    std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    for (names->Begin(); !names->IsEnd(); names->Next())
        pairs[names->GetValue()] = attributes.GetValue(names->GetValue());
    std::string text;
    for (const auto& pair : pairs)
        text += " " + pair.first + "=" + pair.second;
    return text;
}

class CStartFunction : public CSkinParser::IStartCommand
{
public:
    explicit CStartFunction(std::function<bool(const IConstNamedAttributes&)> function) : m_function(std::move(function)) {}
    bool Execute(const IConstNamedAttributes& attributes) override { return m_function(attributes); }

private:
    std::function<bool(const IConstNamedAttributes&)> m_function;
};

class CEndFunction : public CSkinParser::IEndCommand
{
public:
    explicit CEndFunction(std::function<bool()> function) : m_function(std::move(function)) {}
    bool Execute() override { return m_function(); }

private:
    std::function<bool()> m_function;
};

// A parser with a memory log whose registered tags record "+TAG attributes" and "-TAG".
class CSkinParserFixture : public ::testing::Test
{
protected:
    // Registers recording handlers for the tags (after a Reset of the parser, as loaders do).
    void Handle(std::initializer_list<const char*> tags, bool startResult = true)
    {
        for (const char* tag : tags)
        {
            const std::string name(tag);
            parser.SetElementStartHandler(tag, new CStartFunction([this, name, startResult](const IConstNamedAttributes& a) {
                events.push_back("+" + name + DescribeAttributes(a));
                return startResult;
            }));
            parser.SetElementEndHandler(tag, new CEndFunction([this, name] {
                events.push_back("-" + name);
                return true;
            }));
        }
    }
    // Registers a start handler that runs the function.
    void OnStart(const char* tag, std::function<bool(const IConstNamedAttributes&)> function)
    {
        parser.SetElementStartHandler(tag, new CStartFunction(std::move(function)));
    }
    // "type:text" of every message, in logging order.
    Events Messages() const
    {
        Events texts;
        for (const auto& entry : log.GetEntries())
            texts.push_back(std::to_string(entry.type) + ":" + entry.text.GetString());
        return texts;
    }
    // Messages of the type (0 error, 1 warning, 2 information).
    Events MessagesOfType(int type) const
    {
        Events texts;
        for (const auto& entry : log.GetEntries())
            if (entry.type == type)
                texts.push_back(entry.text.GetString());
        return texts;
    }
    Events TakeEvents() { return std::exchange(events, {}); }

    Vantry::CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    Events events;
};

} // namespace SkinParserTest
