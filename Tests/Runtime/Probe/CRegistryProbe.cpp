#include "IRegistryProbe.h"

#include "Vantry/Runtime/TStaticFactory.h"

namespace VantryTests {

// Known to the tests only through the registry.
class CRegistryProbe : public virtual IRegistryProbe
{
public:
    int GetAnswer() const override { return 42; }
};

} // namespace VantryTests

VANTRY_DECLARE_TYPE_IDENTITY(VantryTests::kTypeCRegistryProbe, VantryTests::CRegistryProbe);
VANTRY_REGISTER_STATIC_FACTORY(VantryTests::CRegistryProbe, VantryTests::IRegistryProbe);
