/*
 * Runs small AngelScript functions against native curves, surfaces and custom properties through
 * script proxies, then checks the native objects for the effect. The fixture owns the native
 * objects and publishes a proxy for each, so a script name such as curve and the member behind it
 * are two views of one value. Parameterised tests build their script first and then call its
 * functions by declaration. The dictionary tests go the other way and read script dictionaries
 * through the native stream.
 */
#include "AppEngineAngelScript/ScriptProxiesTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/AngelScriptEngine/CASDictionaryDataStreams.h"
#include "Vantry/DataModel/ModelValueSerializers.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/GenericPropertyValueWrapper.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/TFunction.h"

#include <angelscript/scriptdictionary.h>

#include <gtest/gtest.h>

namespace {

namespace DO = Vantry::DataModel::Objects;
using Vantry::AppEngineAngelScript::CASCaptureCurveProxy;
using Vantry::AppEngineAngelScript::CASCaptureCustomPropertyProxy;
using Vantry::AppEngineAngelScript::CASCaptureSurfaceProxy;
using Vantry::AppEngineAngelScript::CASConstCaptureCurveProxy;
using Vantry::AppEngineAngelScript::CASConstCaptureCustomPropertyProxy;
using Vantry::AppEngineAngelScript::CASConstCaptureSurfaceProxy;

class CurvePropertyProxies : public ScriptProxiesTest::CScriptProxiesFixture
{
protected:
    void SetUp() override
    {
        CScriptProxiesFixture::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be checked here before proxies are made and published.
        if (IsSkipped() || HasFatalFailure())
            return;
        Publish("Vn::ConstCurve square", MakeProxy<CASConstCaptureCurveProxy>(
                                             static_cast<const DO::IConstCaptureCurve*>(&squareCurve)));
        Publish("Vn::Curve curve", MakeProxy<CASCaptureCurveProxy>(static_cast<DO::ICaptureCurve*>(&curve)));
        Publish("Vn::ConstSurface flat", MakeProxy<CASConstCaptureSurfaceProxy>(
                                             static_cast<const DO::IConstCaptureSurface*>(&flatSurface)));
        Publish("Vn::Surface surface",
                MakeProxy<CASCaptureSurfaceProxy>(static_cast<DO::ICaptureSurface*>(&surface)));

        property.GetValueChangedEvent().AddListener(&propertyChanges);
        // The property proxies are handed an object that answers for several interfaces, not the
        // property itself. This one offers both serialising directions, so SaveTo() and LoadFrom()
        // can work; the casts pick the base subobject belonging to each id.
        propertyObject.Expose<DO::IConstCaptureCustomProperty>(&property)
            .Expose<DO::ICaptureCustomProperty>(&property)
            .ExposeId(Vantry::Serialization::kTypeIValueSerialize.pId,
                      static_cast<Vantry::Serialization::IValueSerialize*>(&propertySerializer))
            .ExposeId(Vantry::Serialization::kTypeIValueDeSerialize.pId,
                      static_cast<Vantry::Serialization::IValueDeSerialize*>(&propertySerializer));
        otherObject.Expose<DO::IConstCaptureCustomProperty>(&other)
            .Expose<DO::ICaptureCustomProperty>(&other)
            .ExposeId(Vantry::Serialization::kTypeIValueDeSerialize.pId,
                      static_cast<Vantry::Serialization::IValueDeSerialize*>(&otherSerializer));
        // With no serialiser exposed, SaveTo() on this one has to report false.
        bareObject.Expose<DO::IConstCaptureCustomProperty>(&bare).Expose<DO::ICaptureCustomProperty>(&bare);
        Publish("Vn::Property property", MakeProxy<CASCaptureCustomPropertyProxy>(&propertyObject));
        Publish("Vn::Property other", MakeProxy<CASCaptureCustomPropertyProxy>(&otherObject));
        Publish("Vn::ConstProperty bare", MakeProxy<CASConstCaptureCustomPropertyProxy>(&bareObject));
    }

    DO::CCaptureCurve squareCurve{&Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::Square>::GetInstance(), false};
    DO::CCaptureCurve curve;
    DO::CCaptureSurface flatSurface;
    DO::CCaptureSurface surface;
    DO::CCaptureCustomProperty property;
    DO::CCaptureCustomProperty other;
    DO::CCaptureCustomProperty bare;
    // Each serialiser is bound to a property declared above it; members are constructed in
    // declaration order, so the properties stay first.
    Vantry::DataModel::ModelTypedValueDeSerializer<DO::ICaptureCustomProperty> propertySerializer{property};
    Vantry::DataModel::ModelTypedValueDeSerializer<DO::ICaptureCustomProperty> otherSerializer{other};
    ScriptProxiesTest::CProxyTestObject propertyObject;
    ScriptProxiesTest::CProxyTestObject otherObject;
    ScriptProxiesTest::CProxyTestObject bareObject;
    TestSupport::CFunctionCommand propertyChanges;
};

INSTANTIATE_TEST_SUITE_P(Conventions, CurvePropertyProxies, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(CurvePropertyProxies, CurvesAndSurfaces)
{
    // The surface is 0.5 everywhere, so evaluate() gives 3 * 3 + 0.5 = 9.5 and copy() gives (-4) *
    // (-4) + 0.5 = 16.5.
    flatSurface.SetValue(Vantry::Math::CConstantBinaryFunction(0.5));
    ASSERT_TRUE(Build("double evaluate() { return square(3.0) + flat(7.0, -2.0); }\n"
                      "double copy() { curve = square; surface = flat; return curve(-4.0) + surface(0.0, 0.0); }\n"));
    EXPECT_EQ(CallDouble("double evaluate()"), 9.5);
    EXPECT_EQ(CallDouble("double copy()"), 16.5);
    // Asks the native curve instead of the script: the assignment must have written through the
    // proxy.
    EXPECT_EQ(curve.GetValue().GetValue(2.0), 4.0);
}

TEST_P(CurvePropertyProxies, CurveIntoPropertyIsAChangeEveryTime)
{
    ASSERT_TRUE(Build("void assign() { property = square; }\n"));
    // Two identical assignments must give two notifications, so no check for an unchanged value
    // may swallow the second. Only the difference from this baseline counts.
    const int before = propertyChanges.GetRuns();
    ASSERT_EQ(Call("void assign()"), "");
    ASSERT_EQ(Call("void assign()"), "");
    EXPECT_EQ(propertyChanges.GetRuns(), before + 2);
    const auto* pValue = dynamic_cast<const DO::CFunctionPropertyValue*>(&property.GetValue());
    ASSERT_NE(pValue, nullptr);
    ASSERT_NE(pValue->GetFunction(), nullptr);
    EXPECT_EQ(pValue->GetFunction()->GetValue(5.0), 25.0);
}

TEST_P(CurvePropertyProxies, SaveToAndLoadFrom)
{
    property.SetValue(DO::CFunctionPropertyValue(Vantry::Math::CConstantFunction(0.75)));
    // bareSave() puts one key in first, so a refused save must leave the dictionary at size 1. In
    // transfer() the && runs the load only after a successful save.
    ASSERT_TRUE(Build("bool bareSave() { dictionary d; d.set(\"k\", 1); return !bare.SaveTo(d) && d.getSize() == 1; }\n"
                      "bool transfer() { dictionary d; return property.SaveTo(d) && other.LoadFrom(d); }\n"
                      "void assignProperty() { other = property; }\n"));
    EXPECT_TRUE(CallBool("bool bareSave()"));
    EXPECT_TRUE(CallBool("bool transfer()"));
    const auto* pSource = dynamic_cast<const DO::CFunctionPropertyValue*>(&property.GetValue());
    const auto* pLoaded = dynamic_cast<const DO::CFunctionPropertyValue*>(&other.GetValue());
    ASSERT_NE(pLoaded, nullptr);
    ASSERT_NE(pLoaded->GetFunction(), nullptr);
    // Loading has to build a function of its own: a different address from the source, yet the
    // same class and the same 0.75.
    EXPECT_NE(pLoaded->GetFunction(), pSource->GetFunction());
    EXPECT_NE(dynamic_cast<const Vantry::Math::CConstantFunction*>(pLoaded->GetFunction()), nullptr);
    EXPECT_EQ(pLoaded->GetFunction()->GetValue(0.0), 0.75);

    ASSERT_EQ(Call("void assignProperty()"), "");
    EXPECT_TRUE(other.GetValue().Equals(property.GetValue()));
}

TEST_P(CurvePropertyProxies, DeadObjects)
{
    ASSERT_TRUE(Build("double evaluate() { return square(1.0); }\n"
                      "void copy() { curve = square; }\n"
                      "void assignCurve() { property = square; }\n"
                      "bool save() { dictionary d; return property.SaveTo(d); }\n"
                      "bool load() { dictionary d; return property.LoadFrom(d); }\n"
                      "double surfaceAt() { return flat(0, 0); }\n"));
    // Disconnecting comes after the build, so the scripts compile against live proxies and fail
    // only when run. load() passes an empty dictionary, yet the expected outcome is the exception
    // and not a plain false.
    tree->DisconnectAll();
    for (const char* pDeclaration :
         {"double evaluate()", "void copy()", "void assignCurve()", "bool save()", "bool load()", "double surfaceAt()"})
        EXPECT_EQ(Call(pDeclaration), "Dead object access") << pDeclaration;
}

// Reads one 32-bit value; counts its reads.
class CScriptDictionaryReader : public Vantry::Serialization::IDeSerialize
{
public:
    bool DeSerialize(Vantry::Serialization::IReadDataStream& stream) override
    {
        // Counted before the read, so even a failing read shows that the reader was entered.
        ++reads;
        return stream.ReadInt32("v", value);
    }
    int32_t value = 0;
    int reads = 0;
};

TEST_P(CurvePropertyProxies, DictionariesBuiltByScriptsReadBack)
{
    ASSERT_TRUE(Build("dictionary built;\n"
                      "void fill() { built.set(\"i\", 7); built.set(\"x\", 2.5); built.set(\"s\", \"not base64!\");\n"
                      "  dictionary@ none = null; built.set(\"none\", @none);\n"
                      "  dictionary nested; nested.set(\"v\", -3); built.set(\"nested\", @nested); }\n"));
    ASSERT_EQ(Call("void fill()"), "");
    // Index 0 is built, the first global the module declares; the address is that of the
    // dictionary object itself.
    const auto* pBuilt = static_cast<const AngelScript::CScriptDictionary*>(engine.GetModule()->GetAddressOfGlobalVar(0));
    Vantry::AngelScriptEngine::CASDictionaryReadDataStream stream(engine.GetScriptEngine(), pBuilt);
    float f = 0.0f;
    // The stream converts between number types: the integer 7 reads as 7.0f, and 2.5 read as an
    // integer is cut to 2.
    EXPECT_TRUE(stream.ReadFloat32("i", f));
    EXPECT_EQ(f, 7.0f);
    int32_t i = 0;
    EXPECT_TRUE(stream.ReadInt32("x", i));
    EXPECT_EQ(i, 2);
    // A failed read leaves its output alone: i stays 2, b keeps the true it started with and size
    // keeps the 5 set as a marker.
    EXPECT_FALSE(stream.ReadInt32("s", i));
    EXPECT_EQ(i, 2);
    bool b = true;
    EXPECT_FALSE(stream.ReadBool("absent", b));
    EXPECT_TRUE(b);
    unsigned char* pData = nullptr;
    int32_t size = 5;
    EXPECT_FALSE(stream.ReadData("s", pData, size));
    EXPECT_EQ(size, 5);
    CScriptDictionaryReader reader;
    // A null handle fails before the reader is called, so the count stays at 0; the nested
    // dictionary then delivers -3.
    EXPECT_FALSE(stream.ReadObject("none", reader));
    EXPECT_EQ(reader.reads, 0);
    EXPECT_TRUE(stream.ReadObject("nested", reader));
    EXPECT_EQ(reader.value, -3);
}

TEST(CurvePropertyValue, FailedCompleteReadEmptiesTheCurve)
{
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AngelScriptEngine::CASEngine engine(Vantry::AngelScriptEngine::CASEngine::EProfile::kSandboxed);
    ASSERT_TRUE(engine.Init(&log));
    AngelScript::CScriptDictionary* pEmpty = AngelScript::CScriptDictionary::Create(engine.GetScriptEngine());
    DO::CFunctionPropertyValue value{Vantry::Math::CConstantFunction(0.5)};
    // The copy shares the function of value, which makes the two equal; a separately built
    // constant of the same 0.5 does not compare equal.
    const DO::CFunctionPropertyValue sharing(value);
    EXPECT_TRUE(value.Equals(sharing));
    EXPECT_FALSE(value.Equals(DO::CFunctionPropertyValue(Vantry::Math::CConstantFunction(0.5))));
    {
        // The block ends the stream before the dictionary it reads is released below.
        Vantry::AngelScriptEngine::CASDictionaryReadDataStream stream(engine.GetScriptEngine(), pEmpty);
        EXPECT_FALSE(value.DeSerialize(stream));
    }
    // The failed read leaves value without a function, so callers must expect null after a false
    // result. The earlier copy still has its function.
    EXPECT_EQ(value.GetFunction(), nullptr);
    EXPECT_NE(sharing.GetFunction(), nullptr);
    pEmpty->Release();
}

} // namespace
