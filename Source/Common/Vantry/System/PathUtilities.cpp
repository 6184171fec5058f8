/*
 * Cleans, cuts and joins paths purely as text, without looking at the file system. Functions
 * taking a CCharString rewrite it in place; the cutters taking a C string leave it alone and
 * return an array made by NewText. The parent, absolute and relative operations run NormalizePath
 * first, so their later steps see '/' as the only separator and no doubled slashes. The cutters
 * work on the text as given, backslashes included.
 */
#include "Vantry/System/PathUtilities.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace Vantry::System {

using Core::CCharString;

namespace {

const char* TextOf(const char* text)
{
    // Null becomes the empty text here, because strrchr and string_view need a real string.
    return text ? text : "";
}

// The input needs no terminator, so a view cut from the middle of a path can be passed; count 0
// still allocates, so the caller frees every result alike.
char* NewText(const char* bytes, std::size_t count)
{
    char* text = new char[count + 1];
    std::memcpy(text, bytes, count);
    text[count] = '\0';
    return text;
}

// The last non-empty component of the text, or an empty view.
std::string_view LastComponent(std::string_view text)
{
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    const std::size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

// The pieces between '/', empty ones included ("/a//b" gives "", "a", "", "b").
std::vector<std::string_view> SplitComponents(std::string_view text)
{
    std::vector<std::string_view> components;
    for (;;)
    {
        const std::size_t slash = text.find('/');
        // With no slash left, substr takes the whole rest, so the last piece is stored before the
        // return and even an empty text gives one component.
        components.push_back(text.substr(0, slash));
        if (slash == std::string_view::npos)
            return components;
        text.remove_prefix(slash + 1);
    }
}

} // namespace

void NormalizePath(CCharString& path)
{
    ReplaceBackslashes(path);
    const char* text = path.GetString();
    int length = path.GetLength();
    while (length > 0 && text[length - 1] == '/')
        --length;
    path.Truncate(length);
    if (path.FindChar('.') < 0 && path.FindString("//") < 0)
        return;

    // The views point into the text of path, so path must stay unchanged until the result is
    // complete.
    std::vector<std::string_view> components = SplitComponents(path.GetString());
    for (std::size_t i = 1; i < components.size(); ++i)
    {
        if (components[i] != "..")
            continue;
        // Walks back to the nearest name not yet cancelled. In "a/../../b" the first ".." turns
        // itself and "a" into "."; the second finds no name left and stays, giving "../b".
        for (std::size_t j = i; j-- > 0;)
        {
            if (components[j] == "..")
                break;
            if (components[j].empty() || components[j] == ".")
                continue;
            components[j] = ".";
            components[i] = ".";
            break;
        }
    }

    // The empty component before a leading '/' is dropped below, so that slash is put back here.
    CCharString result(IsAbsolutePath(path.GetString()) ? "/" : "");
    bool first = true;
    for (std::string_view component : components)
    {
        if (component.empty() || component == ".")
            continue;
        if (!first)
            result.Append("/");
        result.AppendChars(component.data(), static_cast<int>(component.size()));
        first = false;
    }
    path = std::move(result);
}

void GetParentFolder(CCharString& path)
{
    NormalizePath(path);
    const int slash = path.ReverseFindChar('/');
    const std::string_view last(path.GetString() + slash + 1);
    if (path.IsEmpty() || last == ".." || (slash < 0 && last != "."))
    {
        EnsureTrailingSlash(path);
        path.Append("..");
        return;
    }
    if (last == ".")
    {
        path.Truncate(slash < 0 ? 0 : slash);
        GetParentFolder(path);
        return;
    }
    path.Truncate(slash == 0 ? 1 : slash);
}

bool IsAbsolutePath(const char* path)
{
    return path && path[0] == '/';
}

char* GetFolderPath(const char* path)
{
    const char* text = TextOf(path);
    const char* slash = std::strrchr(text, '/');
    return NewText(text, slash ? static_cast<std::size_t>(slash - text) + 1 : 0);
}

char* GetFileExtension(const char* path)
{
    const char* text = TextOf(path);
    const char* dot = std::strrchr(text, '.');
    return dot ? NewText(dot, std::strlen(dot)) : NewText("", 0);
}

char* GetLastPathComponent(const char* path)
{
    const std::string_view component = LastComponent(TextOf(path));
    return NewText(component.data(), component.size());
}

char* GetFileNameWithoutExtension(const char* path)
{
    std::string_view component = LastComponent(TextOf(path));
    const std::size_t dot = component.rfind('.');
    // Only the last component is searched, so a dot in a folder name cuts nothing: "a.b/c" gives
    // "c".
    if (dot != std::string_view::npos)
        component = component.substr(0, dot);
    return NewText(component.data(), component.size());
}

void InsertBeforeExtension(CCharString& path, const char* text)
{
    const int dot = path.ReverseFindChar('.');
    if (dot >= 0)
        path.Insert(text, dot);
}

void EnsureTrailingSlash(CCharString& path)
{
    // An empty path stays empty, since a slash would turn a relative join into an absolute one.
    if (!path.IsEmpty() && path.GetString()[path.GetLength() - 1] != '/')
        path.Append("/");
}

void AppendPathComponent(CCharString& path, const char* name)
{
    EnsureTrailingSlash(path);
    path.Append(name);
}

int ReplaceBackslashes(CCharString& path)
{
    int count = 0;
    char* text = path.GetBuffer();
    for (int i = 0; i < path.GetLength(); ++i)
    {
        if (text[i] == '\\')
        {
            text[i] = '/';
            ++count;
        }
    }
    return count;
}

bool MakeAbsolutePath(CCharString& path, const char* baseFolder)
{
    NormalizePath(path);
    if (IsAbsolutePath(path.GetString()))
        return false;
    CCharString absolute(baseFolder);
    NormalizePath(absolute);
    AppendPathComponent(absolute, path.GetString());
    path = std::move(absolute);
    return true;
}

bool MakeRelativePath(CCharString& path, const char* baseFolder)
{
    NormalizePath(path);
    if (!baseFolder || !*baseFolder)
        return false;
    CCharString base(baseFolder);
    base.ToLowerCase();
    NormalizePath(base);
    // The final slash keeps "/root" from matching "/rooted/x". "/" normalises to the empty text
    // and gets its slash back, while "/a/.." already gives "/".
    if (base.IsEmpty() || base.GetString()[base.GetLength() - 1] != '/')
        base.Append("/");
    CCharString lowered(path);
    lowered.ToLowerCase();
    if (std::strncmp(lowered.GetString(), base.GetString(), static_cast<std::size_t>(base.GetLength())) != 0)
        return false;
    // The offset comes from the lowered copies, so lowering must keep the length: base "/r/" cuts
    // 3 characters from "/R/a", leaving "a".
    path = CCharString(path.GetString() + base.GetLength());
    return true;
}

} // namespace Vantry::System
