#pragma once

// Named scenes: each builds a window (or a view shown in one) so that the snapshot tool and
// the picture tests look at the same thing. Scenes live in Tests/Scenes/ and register
// themselves:
//
//   static const SnapshotScenes::Registration s_nested{"appkit-nested-views", "Nested views", BuildNested};
//
// A builder gets the options (size 0 x 0 meaning the scene's own) and answers a window it owns
// (retain count 1; the caller closes it), or nil when it cannot build. The backing scale is the
// screen's: set it before building (NSScreenTestSetScreen).

#include <AppKit/AppKit.h>

#include <string>
#include <vector>

namespace SnapshotScenes {

struct Options
{
    double width = 0;
    double height = 0;
};

using Builder = NSWindow* (*)(const Options& options);

struct Scene
{
    std::string name;
    std::string description;
    Builder build;
    double scale; // the backing scale the scene asks for (1 or 2)
};

struct Registration
{
    Registration(const char* name, const char* description, Builder build, double scale = 1);
};

// Every registered scene, sorted by name.
std::vector<Scene> All();
// The scene of the name, or nullptr.
const Scene* Find(const std::string& name);

} // namespace SnapshotScenes
