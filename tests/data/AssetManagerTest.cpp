#include "data/AssetManager.h"

#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include "support/LogCapture.h"
#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

namespace {

using testsupport::LogCapture;

Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

TEST(ReadGameFile, PlainFileWinsOverZipMember) {
    struct Case {
        const char* name;
        const char* plainOnDisk; // null: absent
        bool zipHasMember;
        bool zipPresent;
        Bytes expected;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"both present", "HOT_DATA", true, true, B("plain"), {}},
        {"plain file in another case", "hot_data", true, true, B("plain"), {}},
        {"only the zip", nullptr, true, true, B("zipped"), {}},
        {"zip without the member",
         nullptr,
         false,
         true,
         {},
         {"ZipExtractToMemory: 'VL1/HOT_DATA' not found in @zip",
          "vl1pc.zip found but VL1/HOT_DATA not inside, DOS art unavailable"}},
        {"neither", nullptr, false, false, {}, {"No HOT_DATA or vl1pc.zip found, DOS art unavailable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        if (c.plainOnDisk)
            Write(dir / c.plainOnDisk, "plain");
        if (c.zipPresent) {
            testsupport::ZipWriter zip;
            zip.Add("readme", "x");
            if (c.zipHasMember)
                zip.Add("VL1/HOT_DATA", "zipped");
            zip.WriteTo(dir / "vl1pc.zip");
        }
        LogCapture log;
        EXPECT_EQ(AssetManager::ReadGameFile(dir / "HOT_DATA", dir / "vl1pc.zip", "VL1/HOT_DATA", "DOS art"),
                  c.expected);
        std::vector<std::string> expectedLog;
        for (std::string line : c.log) {
            if (auto at = line.find("@zip"); at != std::string::npos)
                line.replace(at, 4, (dir / "vl1pc.zip").string());
            expectedLog.push_back(line);
        }
        EXPECT_EQ(log.Texts(), expectedLog);
        // The zip reader warns; what this reader itself says is only information.
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO), c.log.empty() ? 0 : 1);
    }
}

TEST(ReadGameFile, PlainFileThatCannotBeReadIsReportedNotReplaced) {
    testsupport::TempDir dir;
    testsupport::ZipWriter().Add("decals", "zipped").WriteTo(dir / "se.zip");
    fs::create_directory(dir / "decals"); // a folder where the file should be
    LogCapture log;
    EXPECT_TRUE(AssetManager::ReadGameFile(dir / "decals", dir / "se.zip", "decals", "SE decals").empty());
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"Failed to open SE decals at " + (dir / "decals").string()});

    // An empty file is a file: nothing read, nothing to report, the zip not asked.
    Write(dir / "empty", "");
    log.clear();
    EXPECT_TRUE(AssetManager::ReadGameFile(dir / "empty", dir / "se.zip", "decals", "SE decals").empty());
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
