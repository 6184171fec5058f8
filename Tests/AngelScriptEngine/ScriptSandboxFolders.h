#pragma once

// What a hostile skin reaches for: a temporary folder holding the skin, an "outside" folder
// beside it with a PNG, an XML document and a FIFO, and a link in the skin folder to the outside
// PNG. Everything is removed with the folder.

#include "System/FileSystemTestSupport.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CairoSurfaces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace ScriptEngineTest {

class CSandboxFolders
{
public:
    CSandboxFolders()
        : skin(folder.MakeFolder("skin")),
          outside(folder.MakeFolder("outside")),
          outsidePNG(outside + "/picture.png"),
          outsideXML(folder.MakeFile("outside/doc.xml", "<r a=\"2\"/>")),
          outsideFIFO(outside + "/fifo"),
          insidePNG(skin + "/picture.png"),
          insideFIFO(skin + "/fifo"),
          link(skin + "/link.png")
    {
        WritePNG(outsidePNG);
        WritePNG(insidePNG);
        EXPECT_EQ(mkfifo(outsideFIFO.c_str(), 0600), 0);
        EXPECT_EQ(mkfifo(insideFIFO.c_str(), 0600), 0);
        std::filesystem::create_symlink(outsidePNG, link);
    }

    static void WritePNG(const std::string& path)
    {
        Vantry::Graphics::CDIBBitmap bitmap(Vantry::Core::C2DSize(3, 2), 32);
        EXPECT_TRUE(Vantry::Graphics::WriteBitmapToPNG(bitmap, path.c_str())) << path;
    }

    FileSystemTest::CTempFolder folder;
    const std::string skin;
    const std::string outside;
    const std::string outsidePNG;
    const std::string outsideXML;
    const std::string outsideFIFO;
    const std::string insidePNG;
    const std::string insideFIFO;
    const std::string link;
};

} // namespace ScriptEngineTest
