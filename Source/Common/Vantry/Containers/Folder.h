#pragma once

#include "Vantry/Containers/IConstVector.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"

namespace Vantry::Containers {

// A node of a folder tree: a name, its sub-folders and its own items.
template <class T>
class IFolder
{
public:
    virtual const char* GetName() const = 0;
    virtual const IConstVector<IFolder<T>>& GetSubFolders() const = 0;
    virtual const IConstVector<T>& GetItems() const = 0;
    virtual ~IFolder() = default;
};

// A folder tree owning its sub-folders and items (TItem seen as T); copying a folder copies
// the whole tree.
template <class T, class TItem>
class Folder : public virtual IFolder<T>
{
public:
    using SubFolders = CoreUtilities::TDynamicCollection<Folder, IFolder<T>>;
    using Items = CoreUtilities::TDynamicCollection<TItem, T>;

    explicit Folder(const char* pName = nullptr) : m_Name(pName != nullptr ? pName : "") {}
    Folder(const Folder& other) : IFolder<T>() { *this = other; }
    Folder& operator=(const Folder& other)
    {
        if (this != &other)
        {
            m_Name = other.m_Name;
            m_SubFolders.GetVector() = other.m_SubFolders.GetVector();
            m_Items.GetVector() = other.m_Items.GetVector();
        }
        return *this;
    }
    ~Folder() override = default;

    const char* GetName() const override { return m_Name.GetString(); }
    const IConstVector<IFolder<T>>& GetSubFolders() const override { return m_SubFolders; }
    const IConstVector<T>& GetItems() const override { return m_Items; }

    void SetName(const char* pName) { m_Name = pName != nullptr ? pName : ""; }
    typename SubFolders::Vector& GetSubFolderVector() { return m_SubFolders.GetVector(); }
    typename Items::Vector& GetItemVector() { return m_Items.GetVector(); }
    // Empties the tree; the name stays.
    void Clear()
    {
        m_SubFolders.GetVector().SetSize(0, true);
        m_Items.GetVector().SetSize(0, true);
    }

private:
    Core::CCharString m_Name;
    SubFolders m_SubFolders;
    Items m_Items;
};

} // namespace Vantry::Containers
