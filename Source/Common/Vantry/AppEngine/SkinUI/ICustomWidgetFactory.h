#pragma once

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::AppEngine {

// A widget a host of the skin engine teaches skins under a tag. Deleted by its owner.
class ICustomWidget
{
public:
    virtual ~ICustomWidget() = default;
};

// Makes the custom widgets of one tag.
class ICustomWidgetFactory
{
public:
    // A new widget owned by the caller, or null.
    virtual ICustomWidget* CreateWidget(const Containers::IConstNamedAttributes& attributes) const = 0;
    virtual ~ICustomWidgetFactory() = default;
};

} // namespace Vantry::AppEngine
