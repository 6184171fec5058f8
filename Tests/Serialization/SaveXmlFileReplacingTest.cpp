// Saves that replace a file whole: concurrent savers, failed writes.

#include "Support/FileSizeLimit.h"
#include "Support/TemporaryFolder.h"

#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/SaveXmlFileReplacing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace Vantry::Serialization;
namespace fs = std::filesystem;

namespace {

// A document of one text value: the letter repeated count times.
std::unique_ptr<CXmlDataObject> MakeDocument(char letter, size_t count)
{
    // The count is the length of the text alone; the saved file is longer by the markup around it.
    auto document = std::make_unique<CXmlDataObject>("Doc");
    document->WriteString("text", std::string(count, letter).c_str());
    return document;
}

std::string ReadText(const fs::path& path)
{
    // Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened
    // gives an empty text, which the concurrent test counts as torn.
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    // The iteration order is unspecified, so the tests compare against a single name or an empty
    // folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class SaveXmlFileReplacingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = m_TemporaryFolder.Path();
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"vantry-save"};
    fs::path folder;
};

} // namespace

TEST_F(SaveXmlFileReplacingTest, ConcurrentSaversNeverPublishAPartialDocument)
{
    constexpr int kSaves = 3000;
    const fs::path path = folder / "shared.xml";
    const auto first = MakeDocument('a', 3000);
    const auto second = MakeDocument('b', 5000);
    // Both documents are saved once before the savers start, to learn the two texts a reader may
    // see. Their lengths differ, so a cut or mixed file matches neither.
    ASSERT_TRUE(SaveXmlFileReplacing(*first, path.c_str()));
    const std::string firstText = ReadText(path);
    ASSERT_TRUE(SaveXmlFileReplacing(*second, path.c_str()));
    const std::string secondText = ReadText(path);

    // Each saver exits with the number of saves that answered false.
    std::vector<pid_t> savers;
    for (const CXmlDataObject* pDocument : {first.get(), second.get()})
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            int failures = 0;
            for (int i = 0; i < kSaves; ++i)
                failures += SaveXmlFileReplacing(*pDocument, path.c_str()) ? 0 : 1;
            // An exit status keeps 8 bits, so 256 failures would look like 0 without the cap.
            // _exit ends the child here, without running the destructors and test code it
            // inherited from the parent.
            _exit(failures > 255 ? 255 : failures);
        }
        savers.push_back(pid);
    }

    int reads = 0;
    int torn = 0;
    int running = static_cast<int>(savers.size());
    // -1 marks a saver that has not been collected yet; once collected, it is not waited for
    // again.
    std::vector<int> statuses(savers.size(), -1);
    while (running > 0)
    {
        const std::string text = ReadText(path);
        ++reads;
        if (text != firstText && text != secondText)
            ++torn;
        for (size_t i = 0; i < savers.size(); ++i)
        {
            int status = 0;
            // WNOHANG returns at once while the child runs, so the parent goes on reading the file
            // during the saves.
            if (statuses[i] == -1 && waitpid(savers[i], &status, WNOHANG) == savers[i])
            {
                statuses[i] = status;
                --running;
            }
        }
    }
    EXPECT_EQ(0, torn) << "of " << reads << " reads";
    for (int status : statuses)
    {
        // WEXITSTATUS has a meaning only after a normal exit, so this check comes first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
    EXPECT_EQ(std::vector<std::string>{"shared.xml"}, FolderEntries(folder));
}

TEST_F(SaveXmlFileReplacingTest, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary)
{
    const fs::path path = folder / "settings.xml";
    ASSERT_TRUE(SaveXmlFileReplacing(*MakeDocument('a', 100), path.c_str()));
    const std::string before = ReadText(path);
    {
        // The block limits the lifetime of the size limit. The text of 4000 letters cannot fit
        // into 1024 bytes, while the earlier one of 100 was saved before the limit applied.
        const TestSupport::CFileSizeLimit full(1024);
        EXPECT_FALSE(SaveXmlFileReplacing(*MakeDocument('b', 4000), path.c_str()));
    }
    EXPECT_EQ(before, ReadText(path));
    EXPECT_EQ(std::vector<std::string>{"settings.xml"}, FolderEntries(folder));

    EXPECT_FALSE(SaveXmlFileReplacing(*MakeDocument('c', 10), (folder / "missing" / "x.xml").c_str()));
    EXPECT_FALSE(SaveXmlFileReplacing(*MakeDocument('c', 10), ""));
}

// The temporary's name is short: every name the file system takes saves (presets, settings,
// object files and impulses all save through it).
TEST_F(SaveXmlFileReplacingTest, NamesUpToTheSystemsLimitSave)
{
    const struct
    {
        std::size_t length;
        bool saved;
    } cases[] = {{240, true}, {249, true}, {255, true}, {256, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        // The length includes the 4 characters of ".xml": for 255 the name has 251 letters n.
        const fs::path path = folder / (std::string(c.length - 4, 'n') + ".xml");
        // Cleared so that ENAMETOOLONG below must come from this save. The error also has to
        // survive any cleaning up inside it.
        errno = 0;
        EXPECT_EQ(SaveXmlFileReplacing(*MakeDocument('a', 10), path.c_str()), c.saved);
        if (c.saved)
        {
            EXPECT_NE(ReadText(path).find("aaaaaaaaaa"), std::string::npos);
            EXPECT_EQ(std::vector<std::string>{path.filename().string()}, FolderEntries(folder));
            // Removed so that the next round starts with an empty folder, as its checks expect.
            fs::remove(path);
        }
        else
        {
            EXPECT_EQ(errno, ENAMETOOLONG);
            EXPECT_TRUE(FolderEntries(folder).empty());
        }
    }
}

TEST_F(SaveXmlFileReplacingTest, SavedFileGetsTheUsualPermissions)
{
    const fs::path path = folder / "new.xml";
    // With mask 022 a file created as 0666 ends as 0644; one made by mkstemp would show 0600. The
    // mask belongs to the whole process, so it is restored before the assertion can leave the
    // test.
    const mode_t previous = umask(022);
    const bool saved = SaveXmlFileReplacing(*MakeDocument('a', 10), path.c_str());
    umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::perms(0644), fs::status(path).permissions());
}
