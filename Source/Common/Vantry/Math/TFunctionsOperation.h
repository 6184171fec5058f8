#pragma once

#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Math/TNFunctionsAggregate.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

// A curve folding the values of its entries at x with a library operation, from the left:
// r = first entry (0 when null), then r = Op(r, entry) for every further entry that is not
// null. An empty list gives 0.
template <BinaryLibraryFunction Op>
class TFunctionsOperation : public TNFunctionsAggregate<IFunction>
{
public:
    explicit TFunctionsOperation(int count = 0, int owned = 0) : TNFunctionsAggregate<IFunction>(count, owned) {}
    TFunctionsOperation(const TFunctionsOperation& other) = default;

    ~TFunctionsOperation() override = default;
    const char* GetTypeId() const override { return Runtime::TTypeInfo<TFunctionsOperation>::Id(); }

    double GetValue(double x) const override
    {
        const FunctionsVector& functions = GetFunctions();
        const int count = functions.GetCount();
        if (count == 0)
            return 0.0;
        double result = functions[0] ? functions[0]->GetValue(x) : 0.0;
        for (int index = 1; index < count; ++index)
        {
            if (functions[index] != nullptr)
                result = Op(result, functions[index]->GetValue(x));
        }
        return result;
    }

    TFunctionsOperation* CloneAggregate() const override { return new TFunctionsOperation(*this); }
};

// Every TFunctionsOperation class: the library operation's name and the class id.
// ENTRY(name, id) is applied to each; the classes are registered under these ids at load.
#define VANTRY_MATH_OPERATION_CLASSES(ENTRY)                                                                           \
    ENTRY(Sum,        "{B8280134-87FF-44ae-809E-1B645160B214}")                                                        \
    ENTRY(Difference, "{F95377FF-6828-4a2d-8CB9-2A63C47EA65D}")                                                        \
    ENTRY(Product,    "{3D5E106B-C306-476c-8817-24E755168A5C}")                                                        \
    ENTRY(Division,   "{41B8F3B2-540C-4c85-B874-FFA435C71129}")

} // namespace Vantry::Math

// The identity of each class, for TTypeInfo.
#define VANTRY_MATH_DECLARE_OPERATION_CLASS(name, id)                                                                  \
    VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"TFunctionsOperation<" #name ">", id}),               \
                                 Vantry::Math::TFunctionsOperation<&Vantry::Math::FunctionsLibrary::name>);
VANTRY_MATH_OPERATION_CLASSES(VANTRY_MATH_DECLARE_OPERATION_CLASS)
#undef VANTRY_MATH_DECLARE_OPERATION_CLASS
