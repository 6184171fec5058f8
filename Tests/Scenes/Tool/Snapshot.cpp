// snapshot: builds a named scene, displays its window and writes it as a PNG file.
//
//   snapshot --list
//   snapshot NAME [--scale 1|2] [--size WxH] [-o FILE.png]
//
// The scale defaults to the scene's own, the file to NAME.png in the current folder. Text is
// drawn with the tests' fonts, so a scene looks as its picture test sees it.

#include "Support/AppKitTestSupport.h"
#include "Support/FontTestSupport.h" // the tests' fonts, and fontconfig and cairo let go at exit
#include "Support/SnapshotScenes.h"

#include <AppKit/AppKitTestHooks.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using AppKitTest::Msg;

namespace {

int Usage()
{
    fprintf(stderr, "usage: snapshot --list\n"
                    "       snapshot NAME [--scale 1|2] [--size WxH] [-o FILE.png]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "--list") == 0)
    {
        for (const SnapshotScenes::Scene& scene : SnapshotScenes::All())
            printf("%-32s %s\n", scene.name.c_str(), scene.description.c_str());
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-')
        return Usage();
    std::string name = argv[1];
    std::string output = name + ".png";
    SnapshotScenes::Options options;
    double scale = 0;
    for (int i = 2; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (arg == "--scale")
        {
            scale = atof(value);
            if (scale != 1 && scale != 2)
                return Usage();
        }
        else if (arg == "--size")
        {
            int used = 0;
            if (sscanf(value, "%lfx%lf%n", &options.width, &options.height, &used) != 2 || value[used] != '\0' ||
                !(options.width > 0 && options.height > 0))
                return Usage();
        }
        else if (arg == "-o")
            output = value;
        else
            return Usage();
    }
    const SnapshotScenes::Scene* scene = SnapshotScenes::Find(name);
    if (!scene)
    {
        fprintf(stderr, "snapshot: no scene named \"%s\" (snapshot --list shows them)\n", name.c_str());
        return 1;
    }
    CGRect screen = AppKitTest::MsgRect(Msg<id>(objc_getClass("NSScreen"), "mainScreen"), "frame");
    NSScreenTestSetScreen(screen.size.width, screen.size.height, scale > 0 ? scale : scene->scale);
    id pool = Msg<id>(Msg<id>(objc_getClass("NSAutoreleasePool"), "alloc"), "init");
    NSWindow* window = scene->build(options);
    if (!window)
    {
        fprintf(stderr, "snapshot: the scene \"%s\" built nothing\n", name.c_str());
        return 1;
    }
    Msg(window, "display");
    bool written = NSWindowTestWritePNG(window, output.c_str());
    Msg(window, "close");
    Msg(pool, "drain");
    if (!written)
    {
        fprintf(stderr, "snapshot: could not write %s\n", output.c_str());
        return 1;
    }
    printf("%s\n", output.c_str());
    return 0;
}
