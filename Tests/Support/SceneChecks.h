#pragma once

// Runs a check over the named scenes of one kind: each scene whose name starts with the
// prefix is built at its backing scale, handed to the check and closed.

#include <gtest/gtest.h>

#include <AppKit/AppKitTestHooks.h>
#include <objc/message.h>

#include "Support/SnapshotScenes.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>

namespace SceneChecks {

// The RGB of the top-left device pixel of the point (x, y) of a window's picture.
inline uint32_t PointColor(cairo_surface_t* picture, double scale, int x, int y)
{
    const auto s = static_cast<int>(scale);
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    return *reinterpret_cast<const uint32_t*>(data + y * s * stride + x * s * 4) & 0xFFFFFF;
}

// Answers how many scenes were checked.
inline int CheckScenes(const std::string& prefix,
                       const std::function<void(const SnapshotScenes::Scene&, NSWindow*)>& check)
{
    int seen = 0;
    for (const SnapshotScenes::Scene& scene : SnapshotScenes::All())
    {
        if (scene.name.rfind(prefix, 0) != 0)
            continue;
        SCOPED_TRACE(scene.name);
        ++seen;
        EXPECT_TRUE(NSScreenTestSetScreen(1920, 1080, scene.scale));
        NSWindow* window = scene.build({});
        EXPECT_NE(window, nullptr);
        if (!window)
            continue;
        check(scene, window);
        reinterpret_cast<void (*)(id, SEL)>(objc_msgSend)(reinterpret_cast<id>(window), sel_registerName("close"));
    }
    return seen;
}

} // namespace SceneChecks
