/*
 * Checks that named cursors resolve to null and that an image loaded through an editor's proxy
 * stays in the shared cache until that proxy is destroyed. A small picture is written to disk,
 * loaded through the proxy, and the cache's byte count is read at each stage.
 */
#include "Vantry/GUI/CResourcesManager.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Vantry::GUI;
using Vantry::Graphics::ISharedBitmap;

namespace {

std::string WriteOpaquePicture(const char* pName)
{
    // An empty variable counts as unset and falls back to the temporary directory.
    const char* pHome = std::getenv("VANTRY_HOME");
    const std::filesystem::path path =
        (pHome && *pHome ? std::filesystem::path(pHome) : std::filesystem::temp_directory_path()) / pName;
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
    cairo_surface_write_to_png(pSurface, path.c_str());
    cairo_surface_destroy(pSurface);
    return path.string();
}

} // namespace

TEST(ResourcesManagerTest, NamedCursorsAreNone)
{
    for (const char* pName : {"", "hand", "system::hand", "cursor.png"})
        EXPECT_EQ(GetResourcesManager().GetCursor(pName), nullptr) << pName;
    EXPECT_EQ(GetResourcesManager().GetCursor(nullptr), nullptr);
}

TEST(ResourcesManagerTest, ClosingAnEditorLetsTheSharedCacheDrop)
{
    const std::string path = WriteOpaquePicture("resources-editor.png");
    CResourcesManager shared;
    auto& graphics = dynamic_cast<Vantry::Graphics::CGraphicResourcesManager&>(shared.GetGraphicResources());
    {
        CResourcesManagerProxy editor(&shared);
        std::unique_ptr<ISharedBitmap> pImage(editor.GetGraphicResources().GetImage(path.c_str(), nullptr, 1.0));
        ASSERT_NE(pImage, nullptr);
        EXPECT_EQ(editor.GetCursor("x"), nullptr);
        shared.Purge(false);
        // The purge leaves the image, which is in use: 3 by 2 pixels at 4 bytes make 24. Releasing
        // the image alone changes nothing; the count falls to 0 only after the proxy's scope ends.
        EXPECT_EQ(graphics.GetImageBytes(), 3 * 2 * 4);
        pImage.reset();
        EXPECT_EQ(graphics.GetImageBytes(), 3 * 2 * 4);
    }
    EXPECT_EQ(graphics.GetImageBytes(), 0);
}
