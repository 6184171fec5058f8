/*
 * Splits dotted and bracketed identifiers into pieces and hangs them as a tree below the node that
 * AddEntry is called on. A call first turns the whole text into checked pieces, then walks down
 * from that node, reusing children that earlier identifiers left and making the rest. Identifiers
 * with a common start therefore share nodes, whichever is added first.
 */
#include "Vantry/AppEngineAngelScript/CASObjectTreeNode.h"

#include <string>
#include <string_view>
#include <vector>

namespace Vantry::AppEngineAngelScript {

namespace {

// Adjacent separators give empty pieces.
std::vector<std::string_view> SplitText(std::string_view text, char separator)
{
    // The pieces are views into the caller's text, so that text must outlive them. An empty text
    // gives one empty piece, which makes AddEntry refuse an empty identifier.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
        {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

std::unique_ptr<CASObjectTreeNode> CASObjectTreeNode::MakeRoot()
{
    auto root = std::make_unique<CASObjectTreeNode>();
    root->m_bRoot = true;
    return root;
}

bool CASObjectTreeNode::AddEntry(const char* pId, Runtime::IDynamicObject* pObject, ClassLookup classLookup,
                                 const void* pClassContext)
{
    if (pId == nullptr)
        return false;
    // Every piece is checked before any node is made, so a malformed identifier leaves no trace.
    struct SPiece
    {
        bool item;
        std::string key;
    };
    std::vector<SPiece> pieces;
    for (std::string_view part : SplitText(pId, '.'))
    {
        const std::vector<std::string_view> names = SplitText(part, '[');
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (i == 0)
            {
                if (names[i].empty())
                    return false;
                // The word default is reserved in AngelScript and could not name a member, so the
                // key and the path both carry defaultValue.
                pieces.push_back({false, names[i] == "default" ? std::string("defaultValue") : std::string(names[i])});
            }
            else
            {
                std::string key(1, '[');
                key.append(names[i]);
                // The first closing bracket must be the last character: "[3]" passes, while "[3"
                // and "[3]x" are refused.
                if (key.find(']') != key.size() - 1)
                    return false;
                pieces.push_back({true, std::move(key)});
            }
        }
    }
    CASObjectTreeNode* pNode = this;
    std::string path = m_path.GetString();
    for (const SPiece& piece : pieces)
    {
        // The path drops the item's key, so "bands[3].gain" and "bands[7].gain" both look up their
        // class under "bands[].gain".
        if (piece.item)
            path += "[]";
        else
            path += (path.empty() ? "" : ".") + piece.key;
        Children& children = piece.item ? pNode->m_items : pNode->m_members;
        std::unique_ptr<CASObjectTreeNode>& child = children[Core::CCharString(piece.key.c_str())];
        if (child == nullptr)
        {
            child = std::make_unique<CASObjectTreeNode>();
            child->m_path = path.c_str();
            const char* pClass = classLookup != nullptr ? classLookup(pClassContext, path.c_str()) : nullptr;
            if (pClass != nullptr)
                child->m_className = pClass;
        }
        pNode = child.get();
    }
    // Nodes passed on the way keep the object they had, or null. Adding the same identifier again
    // replaces its object.
    pNode->m_pObject = pObject;
    return true;
}

} // namespace Vantry::AppEngineAngelScript
