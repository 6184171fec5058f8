/*
 * The tests check the OpenGL script module from two sides: what it registers with the engine, and
 * what its functions do to a real OpenGL context. Registration is judged by counting globals by
 * name prefix and by looking up exact declarations. Behaviour is judged by letting scripts set
 * light and material state and reading it back with direct OpenGL calls. With the generic calling
 * convention the module registers nothing, so tests that need its names skip themselves there.
 */
#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "GUI/GLFeedbackTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Counts the engine\"s globals whose names start with the prefix.
int OpenGLCountProperties(AngelScript::asIScriptEngine* pEngine, const char* pPrefix)
{
    int count = 0;
    for (AngelScript::asUINT i = 0; i < pEngine->GetGlobalPropertyCount(); ++i)
    {
        const char* pName = nullptr;
        pEngine->GetGlobalPropertyByIndex(i, &pName);
        // A property without a name counts as no match. The comparison is case-sensitive and
        // covers only the length of the prefix.
        count += pName && std::strncmp(pName, pPrefix, std::strlen(pPrefix)) == 0 ? 1 : 0;
    }
    return count;
}

int OpenGLCountFunctions(AngelScript::asIScriptEngine* pEngine)
{
    // Only the first two letters are compared, so the exact total expected below also depends on
    // no other global function starting with gl.
    int count = 0;
    for (AngelScript::asUINT i = 0; i < pEngine->GetGlobalFunctionCount(); ++i)
        count += std::strncmp(pEngine->GetGlobalFunctionByIndex(i)->GetName(), "gl", 2) == 0 ? 1 : 0;
    return count;
}

class OpenGLScriptAPI : public ScriptEngineTest::CScriptEngineFixture
{
protected:
    void SetUp() override
    {
        CScriptEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Loading succeeds under both conventions, even where nothing gets registered, so the
        // result alone doesn't tell whether scripts can call OpenGL.
        ASSERT_TRUE(engine.LoadScriptAPIModule("OpenGL"));
    }
    // Matches only at the start of an error and searches the whole log, so tests clear the log
    // before the script in question.
    bool LoggedIndexOutOfBounds() const
    {
        for (const std::string& text : Messages(0))
            if (text.find("Exception: Index out of bounds") == 0)
                return true;
        return false;
    }
};

// The module has no generic form: a library that cannot call native functions gets nothing.
INSTANTIATE_TEST_SUITE_P(Conventions, OpenGLScriptAPI, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(OpenGLScriptAPI, RegistersOnceAndOnlyWhereNativeCallsAreMade)
{
    AngelScript::asIScriptEngine* pEngine = engine.GetScriptEngine();
    // SetUp made the first request. The exact totals below would not hold if this second one added
    // anything.
    EXPECT_TRUE(engine.LoadScriptAPIModule("OpenGL"));
    // A true parameter stands for the generic convention. The names are unknown to scripts there,
    // so the glBegin snippet must fail.
    const bool native = !GetParam();
    EXPECT_EQ(OpenGLCountProperties(pEngine, "GL_"), native ? 572 : 0);
    EXPECT_EQ(OpenGLCountFunctions(pEngine), native ? 187 : 0);
    EXPECT_EQ(Run("glBegin(GL_TRIANGLES); glEnd();"), native);
    if (!native)
        return;
    EXPECT_NE(pEngine->GetGlobalFunctionByDecl("void glAccum(GLenum, GLfloat)"), nullptr);
    EXPECT_NE(pEngine->GetGlobalFunctionByDecl("void glEnd()"), nullptr);
    const AngelScript::asIScriptFunction* pGenLists = pEngine->GetGlobalFunctionByDecl("GLuint glGenLists(GLsizei)");
    ASSERT_NE(pGenLists, nullptr);
    // The type ids show which script primitives the OpenGL type names stand for: GLuint is an
    // unsigned and GLint a signed 32-bit integer, and GLboolean is an 8-bit one.
    EXPECT_EQ(pGenLists->GetReturnTypeId(), AngelScript::asTYPEID_UINT32);
    const AngelScript::asIScriptFunction* pRenderMode = pEngine->GetGlobalFunctionByDecl("GLint glRenderMode(GLenum)");
    ASSERT_NE(pRenderMode, nullptr);
    EXPECT_EQ(pRenderMode->GetReturnTypeId(), AngelScript::asTYPEID_INT32);
    const AngelScript::asIScriptFunction* pIsEnabled = pEngine->GetGlobalFunctionByDecl("GLboolean glIsEnabled(GLenum)");
    ASSERT_NE(pIsEnabled, nullptr);
    EXPECT_EQ(pIsEnabled->GetReturnTypeId(), AngelScript::asTYPEID_UINT8);
}

TEST_P(OpenGLScriptAPI, ConstantsHaveTheirValuesAndAreReadOnly)
{
    if (GetParam())
        GTEST_SKIP() << "native only";
    // The five constants added together are all 0. GL_CLIENT_ALL_ATTRIB_BITS has all 32 bits set
    // and must print as 4294967295; a signed constant would print -1. The two comparisons at the
    // start cover constants that have two names for one value.
    EXPECT_EQ(Text("return (GL_LOGIC_OP == GL_INDEX_LOGIC_OP) + \",\" + (GL_TEXTURE_COMPONENTS == GL_TEXTURE_INTERNAL_FORMAT)\n"
                   "  + \",\" + (GL_POINTS + GL_ZERO + GL_FALSE + GL_NONE + GL_NO_ERROR) + \",\" + GL_ALL_ATTRIB_BITS\n"
                   "  + \",\" + GL_CLIENT_ALL_ATTRIB_BITS + \",\" + GL_VERSION_1_1 + \",\" + GL_EXT_bgra + \",\" + GL_BGRA_EXT\n"
                   "  + \",\" + GL_CURRENT_BIT + \",\" + GL_ACCUM + \",\" + GL_LOGIC_OP;"),
              "true,true,0,1048575,4294967295,1,1,32993,1,256,3057");
    // The constants can be read but not assigned, so both snippets fail.
    EXPECT_FALSE(Run("GL_ACCUM = 1;"));
    EXPECT_FALSE(Run("GL_CURRENT_BIT = 2;"));
}

TEST_P(OpenGLScriptAPI, ScriptsCallOpenGLAndArraysMustHoldWhatItReads)
{
    if (GetParam())
        GTEST_SKIP() << "native only";
    GLFeedbackTest::CContext context;
    // OpenGL transforms a light's position by the modelview matrix when it is set. Only with the
    // identity matrix does glGetLightfv return the numbers the script passed.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Switched off first, so the 1 read by the script can only come from its own glEnable.
    glDisable(GL_LIGHTING);
    EXPECT_EQ(Text("array<GLfloat> p = {1, 2, 3, 1}; glLightfv(GL_LIGHT0, GL_POSITION, p);\n"
                   "glEnable(GL_LIGHTING); GLboolean on = glIsEnabled(GL_LIGHTING); return \"\" + on;"),
              "1");
    GLfloat position[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 2.0f);
    EXPECT_EQ(position[2], 3.0f);
    EXPECT_EQ(position[3], 1.0f);
    // GL_POSITION reads four floats. Arrays of none and of two would let OpenGL read past their
    // end, so the script stops with an exception before the call.
    for (const char* pArray : {"{}", "{5, 6}"})
    {
        log.Clear();
        EXPECT_FALSE(Run(std::string("array<GLfloat> p = ") + pArray + "; glLightfv(GL_LIGHT0, GL_POSITION, p);"));
        EXPECT_TRUE(LoggedIndexOutOfBounds()) << pArray;
    }
    log.Clear();
    // The length needed depends on the parameter name: three for a spot direction, one for a
    // cutoff or a shininess. GL_COLOR_INDEXES needs three, so the array of two that follows is
    // refused.
    EXPECT_TRUE(Run("array<GLfloat> d = {0, 0, 1}; glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, d);\n"
                    "array<GLint> e = {45}; glLightiv(GL_LIGHT0, GL_SPOT_CUTOFF, e);\n"
                    "array<GLfloat> s = {8}; glMaterialfv(GL_FRONT, GL_SHININESS, s);"));
    EXPECT_FALSE(Run("array<GLint> c = {1, 2}; glMaterialiv(GL_FRONT, GL_COLOR_INDEXES, c);"));
    // Had {5, 6} reached OpenGL, the first coordinate would now be 5.
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_EQ(position[0], 1.0f) << "short arrays reach no OpenGL call";
    GLfloat cutoff = 0;
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_EQ(cutoff, 45.0f);
    // OpenGL keeps an error until it is asked for, so this one query covers the calls made above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDisable(GL_LIGHTING);
}

} // namespace
