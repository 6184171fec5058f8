/*
 * Gives C++ types a fixed textual identity that can be compared at run time.
 * VANTRY_DECLARE_TYPE_IDENTITY ties a constant of name and id to a type by specialising
 * TTypeIdentity, and TTypeInfo reads it back through its static Id() and Name(). The object
 * factories and QueryInterfaceAs pass these ids as plain strings and exchange untyped pointers on
 * the strength of them, so one id shared by two types would let a pointer be cast to the wrong
 * type.
 */
#pragma once

#include "Vantry/Runtime/IRTTypeInfo.h"

#include <type_traits>

namespace Vantry::Core {
// Declaring the names is enough: the macro at the end only uses these types as template arguments,
// so their definitions need not be included.
class IEventProvider;
class IValueChangedEventProvider;
class IConstCapture;
class ICapture;
}

namespace Vantry::Runtime {

// Declared rather than included, because IDynamicObject.h includes this header and takes its
// kInterfaceId from kTypeIDynamicObject.
class IDynamicObject;

// Name and id of one type. Ids are kept exactly as written, mixed case included.
struct STypeIdentity
{
    // In the constants below both pointers refer to string literals, so they stay valid for the
    // whole run and must not be freed.
    const char* pName;
    const char* pId;
};

// The identities of the interfaces looked up by id across the framework, and of the plain
// value types registered with the objects factory.
inline constexpr STypeIdentity kTypeIDynamicObject{"Runtime::IDynamicObject", "{D8677D56-C42F-4831-BB39-F0F1036244A9}"};
// The lower-case letters in this id (49ea) are part of it: the strcmp in TObjectFactory would take
// 49EA for a different id. A constant alone does not make TTypeInfo usable for its type; that also
// takes a VANTRY_DECLARE_TYPE_IDENTITY.
inline constexpr STypeIdentity kTypeIConstParamInfo{"IConstParamInfo", "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}"};
inline constexpr STypeIdentity kTypeIConstObjectInfo{"IConstObjectInfo", "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}"};
inline constexpr STypeIdentity kTypeIConstAction{"IConstAction", "{4C631B07-8FDD-4987-9124-736B79C0F3E0}"};
inline constexpr STypeIdentity kTypeICaptureParam{"ICaptureParam", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"};
inline constexpr STypeIdentity kTypeICaptureCurve{"ICaptureCurve", "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}"};
inline constexpr STypeIdentity kTypeICaptureSurface{"ICaptureSurface", "{98B642F9-935C-4f63-94FD-66A23E6E11B2}"};
inline constexpr STypeIdentity kTypeICaptureString{"ICaptureString", "{1D41C51D-D802-4836-BFC9-14D33EDE6974}"};
inline constexpr STypeIdentity kTypeICaptureCustomProperty{"ICaptureCustomProperty", "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}"};
// The read-only and the writable interface of a kind carry different ids, so an object that offers
// both has to recognise both.
inline constexpr STypeIdentity kTypeIConstCaptureParam{"IConstCaptureParam", "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}"};
inline constexpr STypeIdentity kTypeIConstCaptureCurve{"IConstCaptureCurve", "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}"};
inline constexpr STypeIdentity kTypeIConstCaptureSurface{"IConstCaptureSurface", "{72BCFC64-1048-4321-BA13-3A56808BD2F3}"};
inline constexpr STypeIdentity kTypeIConstCaptureString{"IConstCaptureString", "{30196F3F-B5D5-4571-930A-83D3F0E32D16}"};
inline constexpr STypeIdentity kTypeIConstCaptureCustomProperty{"IConstCaptureCustomProperty", "{3DBC9638-F75F-40c4-866D-74377031ECC8}"};
// The proxy interfaces of the five capture-object kinds, asked of the cross-thread proxy factory.
inline constexpr STypeIdentity kTypeICaptureParamProxy{"ICaptureParamProxy", "{A8AA2B66-EB69-4C72-9AC9-37369F16311C}"};
inline constexpr STypeIdentity kTypeIConstCaptureParamProxy{"IConstCaptureParamProxy", "{BAC12AE3-7DDA-424B-A108-5576161281A6}"};
inline constexpr STypeIdentity kTypeICaptureStringProxy{"ICaptureStringProxy", "{F1B8BEA2-6A67-4A55-8861-D6F8FC80CB85}"};
inline constexpr STypeIdentity kTypeIConstCaptureStringProxy{"IConstCaptureStringProxy", "{38FB6757-9CDB-44F1-AAF0-873477AE0819}"};
inline constexpr STypeIdentity kTypeICaptureCurveProxy{"ICaptureCurveProxy", "{7DA8231B-9D60-4743-AF67-5D5DF1D40180}"};
inline constexpr STypeIdentity kTypeIConstCaptureCurveProxy{"IConstCaptureCurveProxy", "{C4A61C8A-65F0-4933-8949-A12FDCE557FD}"};
inline constexpr STypeIdentity kTypeICaptureSurfaceProxy{"ICaptureSurfaceProxy", "{2492DF0E-0252-4F8E-9EBA-88F489CF775E}"};
inline constexpr STypeIdentity kTypeIConstCaptureSurfaceProxy{"IConstCaptureSurfaceProxy", "{91338A77-B291-40CF-8C1F-05E09722D0B5}"};
inline constexpr STypeIdentity kTypeICaptureCustomPropertyProxy{"ICaptureCustomPropertyProxy", "{2224A92F-9E26-465A-910E-FEF1186B5FF1}"};
inline constexpr STypeIdentity kTypeIConstCaptureCustomPropertyProxy{"IConstCaptureCustomPropertyProxy", "{EF6F657A-84DA-4B14-B207-16850C0956A4}"};
inline constexpr STypeIdentity kTypeIEventProvider{"IEventProvider", "{BC06277B-720E-490E-A863-C52138618F0B}"};
inline constexpr STypeIdentity kTypeIValueChangedEventProvider{"IValueChangedEventProvider",
                                                               "{DC3A7CEB-F679-4717-9E05-43AA308C0208}"};
inline constexpr STypeIdentity kTypeIConstCapture{"IConstCapture", "{40047891-EDD1-426A-877A-93CEEF991585}"};
inline constexpr STypeIdentity kTypeICapture{"ICapture", "{34B7CD13-56B2-453F-95B4-15D0EC4D71FE}"};
inline constexpr STypeIdentity kTypeIConstCollection{"IConstCollection", "{678763D0-382C-4946-A1B9-5F13ACD72127}"};
inline constexpr STypeIdentity kTypeICollection{"ICollection", "{933F7F5A-E9E7-41f1-BD26-D139A3175F33}"};
inline constexpr STypeIdentity kTypeIConstObjectsGroup{"IConstObjectsGroup", "{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}"};
inline constexpr STypeIdentity kTypeIObjectsGroup{"IObjectsGroup", "{12663D68-42B5-49C5-B0FD-980E2E9CC844}"};

// For plain values one id serves as class id and as interface id: TObjectFactory<float,
// float>::Create given this id twice returns a new float holding 0.
inline constexpr STypeIdentity kTypeFloat{"float", "{D7393EC0-18C1-4733-B0B0-26C5E5CBFBE9}"};
inline constexpr STypeIdentity kTypeDouble{"double", "{78341601-E4A6-4c98-88F4-79B2619C9AE1}"};
inline constexpr STypeIdentity kTypeChar{"char", "{48317915-FFB3-43b3-BE98-21A9441D79C3}"};

// The identity of a type; specialised once per type with VANTRY_DECLARE_TYPE_IDENTITY.
// A type without one fails to compile where its TTypeInfo is used.
template <class T>
struct TTypeIdentity;

// One object per type, created on first use.
template <class T>
class TTypeInfo final : public IRTTypeInfo
{
    using Identity = TTypeIdentity<std::remove_cv_t<T>>;

public:
    // TTypeInfo<T> and TTypeInfo<const T> are separate classes with separate instances but one
    // identity, since remove_cv_t strips the qualifier. Compare ids, not instance addresses.
    static const TTypeInfo& GetInstance()
    {
        // A local static is built on the first call, so ids can be asked for by static
        // initialisers in other files, which is when TStaticFactory::Register runs. The identities
        // are constexpr and are ready before that.
        static const TTypeInfo s_instance;
        return s_instance;
    }

    // Shorthands for the instance's name and id.
    static const char* Name() { return GetInstance().GetTypeName(); }
    // The pointer is the literal itself, not a copy. Equality still needs strcmp, because equal
    // literals in different modules need not share an address.
    static const char* Id() { return GetInstance().GetTypeId(); }

    const char* GetTypeName() const override { return Identity::kIdentity.pName; }
    // Identity is resolved at compile time. Without a specialisation TTypeIdentity is an
    // incomplete type, and the compiler stops here.
    const char* GetTypeId() const override { return Identity::kIdentity.pId; }

private:
    // Private, so that code elsewhere goes through GetInstance instead of building its own.
    TTypeInfo() = default;
};

} // namespace Vantry::Runtime

// Gives a type its identity (an STypeIdentity constant); the type may be a template-id
// with commas. Use at global scope, after the type has been declared.
#define VANTRY_DECLARE_TYPE_IDENTITY(identity, ...)                                                                   \
    template <>                                                                                                        \
    struct Vantry::Runtime::TTypeIdentity<__VA_ARGS__>                                                                 \
    {                                                                                                                  \
        static constexpr Vantry::Runtime::STypeIdentity kIdentity = identity;                                          \
    }

// Each specialisation must be seen before anything instantiates TTypeIdentity for that type. A
// second one for the same type is a redefinition error, so a type is tied in one header only.
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIDynamicObject, Vantry::Runtime::IDynamicObject);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIEventProvider, Vantry::Core::IEventProvider);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIValueChangedEventProvider, Vantry::Core::IValueChangedEventProvider);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCapture, Vantry::Core::IConstCapture);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICapture, Vantry::Core::ICapture);
// TStaticFactory.cpp registers factories for these three value types and gets both of their ids
// from here.
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeFloat, float);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeDouble, double);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeChar, char);
