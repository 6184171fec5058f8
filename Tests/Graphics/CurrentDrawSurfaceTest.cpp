// The process-wide surface of script drawing, under both of its name pairs.

#include "Vantry/Graphics/CurrentDrawSurface.h"

#include <gtest/gtest.h>

namespace {

namespace Graphics = Vantry::Graphics;

// The register never touches a surface: distinct addresses stand for two surfaces.
struct CCurrentDrawSurfaceFixture : public ::testing::Test
{
    ~CCurrentDrawSurfaceFixture() override { Graphics::SetCurrentDrawSurface(nullptr); }

    alignas(8) char storage[2] = {};
    Graphics::IDrawSurface* const pA = reinterpret_cast<Graphics::IDrawSurface*>(&storage[0]);
    Graphics::IDrawSurface* const pB = reinterpret_cast<Graphics::IDrawSurface*>(&storage[1]);
};

TEST_F(CCurrentDrawSurfaceFixture, NullBeforeAnySet)
{
    EXPECT_EQ(Graphics::GetCurrentDrawSurface(), nullptr);
    EXPECT_EQ(Graphics::GetSharedDrawSurface(), nullptr);
}

TEST_F(CCurrentDrawSurfaceFixture, NestedDrawingRestoresTheOuterSurface)
{
    EXPECT_EQ(Graphics::SetCurrentDrawSurface(pA), nullptr);
    Graphics::IDrawSurface* pPrevious = Graphics::SetCurrentDrawSurface(pB);
    EXPECT_EQ(pPrevious, pA);
    EXPECT_EQ(Graphics::GetCurrentDrawSurface(), pB);
    EXPECT_EQ(Graphics::SetCurrentDrawSurface(pPrevious), pB);
    EXPECT_EQ(Graphics::GetCurrentDrawSurface(), pA);

    // One register under the second name pair.
    EXPECT_EQ(Graphics::GetSharedDrawSurface(), pA);
    EXPECT_EQ(Graphics::SetSharedDrawSurface(pB), pA);
    EXPECT_EQ(Graphics::GetCurrentDrawSurface(), pB);
    EXPECT_EQ(Graphics::SetSharedDrawSurface(nullptr), pB);
    EXPECT_EQ(Graphics::GetCurrentDrawSurface(), nullptr);
}

} // namespace
