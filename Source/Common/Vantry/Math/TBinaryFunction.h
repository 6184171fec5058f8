/*
 * Wraps plain two-argument library functions as IBinaryFunction objects. The function is a
 * template argument, so each one yields a distinct class with its own shared instance and type id,
 * and GetValue calls it without any stored pointer. One macro list names the classes with their
 * ids and is expanded with different ENTRY macros, here to declare identities and elsewhere to
 * register factories, so both uses stay in step. Since an object has no state, its class id is all
 * that is needed to restore it.
 */
#pragma once

#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

using BinaryLibraryFunction = double (*)(double, double);

// A surface made of one library function, F(x, y). Stateless: stored, it is its class id
// alone.
template <BinaryLibraryFunction F>
class TBinaryFunction : public virtual IBinaryFunction
{
public:
    // There are no members to copy, so copying or assigning between two objects of the same class
    // changes nothing.
    TBinaryFunction() = default;
    TBinaryFunction(const TBinaryFunction&) = default;
    TBinaryFunction& operator=(const TBinaryFunction&) = default;

    // The one shared instance, made on first use and never destroyed. Hold it without
    // ownership; Clone it for an owned object.
    static TBinaryFunction& GetInstance()
    {
        // A static inside a class template exists once per F, so different functions never share
        // an instance. Initialisation on first call is thread-safe, and because only the pointer
        // is static, no destructor runs at exit and objects torn down late can still use the
        // instance.
        static TBinaryFunction* const s_pInstance = new TBinaryFunction();
        return *s_pInstance;
    }

    // Writes nothing and reports success; DeSerialize likewise reads nothing. The two must change
    // together, should the class ever gain a member.
    bool Serialize(Serialization::IWriteDataStream& /*stream*/) const override { return true; }
    ~TBinaryFunction() override = default;
    // The id comes from the identity declared at the end of this header, so a new function needs
    // an entry in the class list to have one.
    const char* GetTypeId() const override { return Runtime::TTypeInfo<TBinaryFunction>::Id(); }
    double GetValue(double x, double y) const override { return F(x, y); }
    // Returns a fresh object for the caller to own, never the shared instance, which must not be
    // deleted.
    IBinaryFunction* Clone() const override { return new TBinaryFunction(); }
    bool DeSerialize(Serialization::IReadDataStream& /*stream*/) override { return true; }
};

// Every TBinaryFunction class: the library function's name and the class id. ENTRY(name, id) is
// applied to each; the classes are registered under these ids at load.
#define VANTRY_MATH_BINARY_FUNCTION_CLASSES(ENTRY)                                                                     \
    ENTRY(Average,          "{9038848C-7E52-4f6e-AE4A-ED90434DA85A}")                                                  \
    ENTRY(Max,              "{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}")                                                  \
    ENTRY(Min,              "{95C6E20A-3D3C-4087-AE9E-33900A0BE55C}")                                                  \
    ENTRY(Sum,              "{A5E6BA89-DBC5-4659-BCAB-6CAD11C0FDB3}")                                                  \
    ENTRY(Difference,       "{B32E9916-D75D-4a9f-B240-C07B49A87E16}")                                                  \
    ENTRY(Product,          "{6CD1764A-CCA1-4872-B522-E5D286388A08}")                                                  \
    ENTRY(Power,            "{F9BD87B6-6B43-4678-BF35-84EB34DC47C2}")                                                  \
    ENTRY(Division,         "{B5669294-5F80-4c67-B405-5D4B61363532}")                                                  \
    ENTRY(Module,           "{5300A115-1DD0-4694-B21A-6D6E1232AF8A}")                                                  \
    ENTRY(Distance,         "{9704DD1D-629D-45ea-AB62-D54657D47EC9}")                                                  \
    ENTRY(Equality,         "{63B8D979-D152-438a-87B6-B48231AA2B6E}")                                                  \
    ENTRY(NotEqual,         "{BA4B3571-18B4-41af-90BE-C43889CFB186}")                                                  \
    ENTRY(LowerThan,        "{A8DC6D2E-36B4-4c13-859A-A79594E40ABA}")                                                  \
    ENTRY(LowerThanEqual,   "{AEE0F237-8EEC-43fc-B440-EFA3DC05AA2E}")                                                  \
    ENTRY(GreaterThan,      "{7C4EE5B2-03D0-4d5c-A040-35E565535C0A}")                                                  \
    ENTRY(GreaterThanEqual, "{1840E00F-B2A7-46e7-B48B-79ECC2E61AEA}")                                                  \
    ENTRY(And,              "{CB069C1A-0CF5-46e2-B43F-E0DDDCDC739F}")                                                  \
    ENTRY(Or,               "{31547569-62DE-4f2d-817B-E272ACD7E188}")                                                  \
    ENTRY(Modulo,           "{531FD5C1-F795-41af-8E20-BB3B4C1DAEA4}")                                                  \
    ENTRY(X,                "{665E9CCB-3130-40d1-A010-CF45501EF826}")                                                  \
    ENTRY(Y,                "{5B8476AC-CC3B-4cd5-9F3B-3AB71CE7E2D0}")                                                  \
    ENTRY(BitValue,         "{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}")

} // namespace Vantry::Math

// The identity of each class, for TTypeInfo.
#define VANTRY_MATH_DECLARE_BINARY_FUNCTION_CLASS(name, id)                                                            \
    VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"TBinaryFunction<" #name ">", id}),                   \
                                 Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::name>);
// Expanded outside the namespace, which is why the macro spells out full names. For example, the
// Max entry ties the type name "TBinaryFunction<Max>" and its id to
// TBinaryFunction<&FunctionsLibrary::Max>. A new entry needs a FunctionsLibrary function of that
// name taking two doubles and returning a double, plus an id of its own; existing ids must stay as
// they are, because stored data refers to the classes by them.
VANTRY_MATH_BINARY_FUNCTION_CLASSES(VANTRY_MATH_DECLARE_BINARY_FUNCTION_CLASS)
#undef VANTRY_MATH_DECLARE_BINARY_FUNCTION_CLASS
