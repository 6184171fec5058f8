#pragma once

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/IFunction.h"

namespace Vantry::Math {

// A compiled formula of the kind I whose free names are parameters: scalar names, and
// names called with one argument (curves) or two (surfaces). Setting a parameter changes
// the compiled formula's values at once.
template <class I>
class TIParametrizedFunction
{
public:
    // The compiled formula, owned by this object.
    virtual I* GetFunction() = 0;
    // False for a null name or a name that is not a scalar parameter.
    virtual bool SetConstantParameter(const char* name, double value) = 0;
    // Installs one copy of the function in every placeholder of the name; false for a null
    // name or a name that is not a curve parameter. The caller keeps its function.
    virtual bool SetFunctionParameter(const char* name, const IFunction& function) = 0;
    // The same for surface parameters.
    virtual bool SetBinaryFunctionParameter(const char* name, const IBinaryFunction& function) = 0;
    // Iterators over the parameter names, in no promised order; the caller deletes them,
    // before this object.
    virtual Containers::IConstValueIterator<const char*>* CreateConstantParameterNamesIterator() const = 0;
    virtual Containers::IConstValueIterator<const char*>* CreateFunctionParameterNamesIterator() const = 0;
    virtual Containers::IConstValueIterator<const char*>* CreateBinaryFunctionParameterNamesIterator() const = 0;
    virtual ~TIParametrizedFunction() = default;
};

} // namespace Vantry::Math
