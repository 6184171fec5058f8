/*
 * Keeps one process-wide list of named scenes, to which each Registration object adds an entry as
 * it is constructed. The list is a function-local static, so it exists whichever source file
 * registers first. One mutex guards adding and reading; All returns a copy sorted by name, while
 * Find returns null for an unknown name.
 */
#include "Support/SnapshotScenes.h"

#include <algorithm>
#include <mutex>

namespace SnapshotScenes {

namespace {

struct Registry
{
    std::mutex lock;
    std::vector<Scene> scenes;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

Registration::Registration(const char* name, const char* description, Builder build, double scale)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.scenes.push_back(Scene{name, description, build, scale});
}

std::vector<Scene> All()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::vector<Scene> scenes = registry.scenes;
    std::sort(scenes.begin(), scenes.end(), [](const Scene& a, const Scene& b) { return a.name < b.name; });
    return scenes;
}

const Scene* Find(const std::string& name)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const Scene& scene : registry.scenes)
        if (scene.name == name)
            return &scene;
    return nullptr;
}

} // namespace SnapshotScenes
