/*
 * Wraps a plain double-to-double library function, chosen as a template argument, in the IFunction
 * interface, so that it can be evaluated, cloned and stored like other curves. The objects hold no
 * data, so the class itself says which function runs, and the class id is all that tells one
 * stored curve from another. One macro list names the classes with their ids. It is expanded here
 * to declare the identities and in TFunction.cpp to register the factories, so a new row takes
 * effect in both places.
 */
#pragma once

#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

using UnaryLibraryFunction = double (*)(double);

// A curve made of one library function, F(x). Stateless: stored, it is its class id alone.
template <UnaryLibraryFunction F>
class TFunction : public virtual IFunction
{
public:
    TFunction() = default;
    // Copying and assigning carry nothing over, as there are no members; any two objects of one
    // TFunction class are interchangeable.
    TFunction(const TFunction&) = default;
    TFunction& operator=(const TFunction&) = default;

    // The one shared instance, made on first use and never destroyed. Hold it without
    // ownership; Clone it for an owned object.
    static TFunction& GetInstance()
    {
        // The static is a pointer, so no destructor runs on the object at exit and other static
        // objects may still use it while they are torn down. The language makes this first
        // initialisation run once even when several threads arrive together.
        static TFunction* const s_pInstance = new TFunction();
        return *s_pInstance;
    }

    // Writes nothing and reports success, so a parent that combines the results of its children
    // does not fail because of this one.
    bool Serialize(Serialization::IWriteDataStream& /*stream*/) const override { return true; }
    ~TFunction() override = default;
    // The id comes from the identity declared for this class at the end of the header, so a
    // library function needs a row in the list before its curve has one.
    const char* GetTypeId() const override { return Runtime::TTypeInfo<TFunction>::Id(); }
    // x goes to F unchecked and the result comes back unchanged, so the domain and any NaN or
    // infinity are those of the library function.
    double GetValue(double x) const override { return F(x); }
    // A fresh object equals a copy because there is no state. The caller owns it, also when the
    // source is the shared instance.
    IFunction* Clone() const override { return new TFunction(); }
    // Must mirror Serialize: it takes nothing from the stream, and the object is complete as
    // constructed.
    bool DeSerialize(Serialization::IReadDataStream& /*stream*/) override { return true; }
};

// Every TFunction class: the library function's name and the class id. ENTRY(name, id) is
// applied to each; the classes are registered under these ids at load.
#define VANTRY_MATH_FUNCTION_CLASSES(ENTRY)                                                                            \
    ENTRY(Identity,          "{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}")                                                 \
    ENTRY(Negate,            "{69196412-EAD8-45aa-B0F6-BD128B2E5E8E}")                                                 \
    ENTRY(Square,            "{F31A0DDB-1670-420a-AA0B-4AED41271DBC}")                                                 \
    ENTRY(SquareRoot,        "{9BA5267D-D300-4315-8C25-BDF46423F139}")                                                 \
    ENTRY(SignedSquare,      "{9753A270-3E4D-48B8-AA98-37483A960268}")                                                 \
    ENTRY(SignedSquareRoot,  "{44A1E876-9610-4AF3-8684-D90A779E2E7B}")                                                 \
    ENTRY(NormSymSquare,     "{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}")                                                 \
    ENTRY(NormSymSquareRoot, "{4C6119FA-911C-4C11-80D8-9BA9BBE844DA}")                                                 \
    ENTRY(Exp,               "{40211AEA-B310-4254-BE94-B7E5B99CE707}")                                                 \
    ENTRY(Log,               "{7367BBAB-A156-48b9-A512-4F1912C56839}")                                                 \
    ENTRY(NormExp,           "{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}")                                                 \
    ENTRY(NormLog,           "{94E073D9-BACD-49be-B08C-A70980F5E84E}")                                                 \
    ENTRY(NormExp1,          "{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}")                                                 \
    ENTRY(NormLog1,          "{10DF14BD-357A-4458-905B-369AD2FD8B21}")                                                 \
    ENTRY(NormExp2,          "{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}")                                                 \
    ENTRY(NormLog2,          "{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}")                                                 \
    ENTRY(NormExp3,          "{F9CA1474-22AE-400b-AFC8-D9A077738A81}")                                                 \
    ENTRY(NormLog3,          "{7F4CF089-3DF2-40e4-83F3-736603B40160}")                                                 \
    ENTRY(TodB,              "{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}")                                                 \
    ENTRY(FromdB,            "{18C4A2D7-BD79-486a-B12E-B21F32FBBF0F}")                                                 \
    ENTRY(Not,               "{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}")                                                 \
    ENTRY(Cos,               "{8D84EA0E-1D78-4169-96A2-A6C37A8ACD46}")                                                 \
    ENTRY(Sin,               "{50F1B4E0-13CD-42b1-AD49-4D63F0CF2432}")                                                 \
    ENTRY(Tan,               "{4E0F4888-B561-4e5a-9563-315B667D1E18}")                                                 \
    ENTRY(Cosh,              "{83C7C189-D7BB-4b92-899F-892D82545E44}")                                                 \
    ENTRY(Sinh,              "{07429AE8-D018-4df8-B2F3-C9534773818F}")                                                 \
    ENTRY(Tanh,              "{37350F24-0D6A-43ac-BAF2-EC78838DA237}")                                                 \
    ENTRY(Floor,             "{D40F8690-718C-4618-8C0F-0557C0DE4093}")                                                 \
    ENTRY(Ceil,              "{BC7532AE-67AC-4498-9173-B49FBADBBCD8}")                                                 \
    ENTRY(Round,             "{D5FB4F0A-614D-422e-877F-87FB9894ADCB}")                                                 \
    ENTRY(Abs,               "{7D162F87-5903-4052-9DE6-1A40211A5812}")

} // namespace Vantry::Math

// The identity of each class, for TTypeInfo.
#define VANTRY_MATH_DECLARE_FUNCTION_CLASS(name, id)                                                                   \
    VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"TFunction<" #name ">", id}),                         \
                                 Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::name>);
// Each row becomes one identity: Negate, for example, gives the class over
// FunctionsLibrary::Negate the name "TFunction<Negate>" and the id of its row. The function is the
// template argument, so two rows naming the same function would declare the same class twice.
// Stored curves are known by these ids, so changing one cuts off the data already saved under it.
VANTRY_MATH_FUNCTION_CLASSES(VANTRY_MATH_DECLARE_FUNCTION_CLASS)
#undef VANTRY_MATH_DECLARE_FUNCTION_CLASS
