/*
 * Tests opening web addresses in a browser, and the memory and identifier queries of the device
 * layer. The address tests put a small shell script in the browser's place, call open_url, and
 * then read back from a file what the script was given. The script runs as a process of its own,
 * so its records are polled for rather than expected at once. Refusals are judged by the return
 * value, by the single line in the log, and by the record file holding nothing from them.
 */
#include "platform/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/device_backend.h"
#include "platform/log.h"
#include "process_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using pt::testing::read_file;

// Points the browser at a script that appends one record per start: the argument count
// and the first argument, each record ended by a NUL so that any character of an address
// survives intact.
class OpenUrlTest : public pt::testing::EngineTest {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pawtown-browser-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer, and
        // dir_ can only be taken from the string afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        record_ = dir_ / "record";
        const fs::path script = dir_ / "browser";
        // The stream is a temporary, closed at the end of this statement. The script is therefore
        // complete before it is first run, and no open write handle makes the start fail as busy.
        // Appending with >> lets several starts share one file.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\0' \"$#\" \"$1\" >> '"
                              << record_.string() << "'\n";
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        pt::engine::set_browser_command(script.string());
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The records written so far, once `count` of them have arrived (or after a bounded wait).
    std::vector<std::string> records(std::size_t count) {
        std::vector<std::string> out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (true) {
            // Each pass reads the whole file again, so the earlier results are dropped first. A
            // record counts only once its NUL is there: "1|a", NUL, "1|b" gives just "1|a" for
            // now.
            out.clear();
            std::string text = read_file(record_);
            std::size_t start = 0;
            for (std::size_t end; (end = text.find('\0', start)) != std::string::npos;
                 start = end + 1)
                out.push_back(text.substr(start, end - start));
            // More records than asked for are returned too, so an unexpected extra start shows up
            // in the caller's comparison. After ten seconds whatever has arrived is returned, and
            // the test fails instead of hanging.
            if (out.size() >= count || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The browsers run side by side and may append in any order, so callers compare against a
        // sorted list.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
    fs::path record_;
};

TEST_F(OpenUrlTest, WebAddressesReachTheBrowserAsExactlyOneArgument) {
    const std::vector<std::string> accepted = {
        "http://example.com",
        "https://example.com/privacy?lang=en",
        "HTTPS://Example.com/Store",
        "hTtP://example.com/a#b",
        // Shell syntax stays inert: no shell ever sees the address.
        "https://x.test/?a=1&b=$(touch${IFS}pwned);c='q'|`id`\"",
    };
    std::vector<std::string> expected;
    for (const auto& address : accepted) {
        EXPECT_TRUE(pt::device::open_url(address)) << address;
        // The leading 1 is the script's argument count; an address split at a space or ampersand
        // would change it or the text after it.
        expected.push_back("1|" + address);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(records(expected.size()), expected);
    EXPECT_TRUE(pt::log::lines().empty());
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenUrlTest, OtherAddressesAreRefusedWithAnErrorLine) {
    expect_error("Refused to open address: ");
    struct Row {
        std::string address;
        std::string logged;  // as it appears in the error line
    };
    // Control characters are logged as visible escapes, so a newline byte becomes a backslash and
    // an n, and the message stays on one line. The row with the embedded NUL passes its length,
    // 11, because a plain literal would end at the NUL.
    const std::vector<Row> refused = {
        {"ftp://example.com/file", "ftp://example.com/file"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"https://x y", "https://x y"},
        {"http://a\nb", "http://a\\nb"},
        {"https://a\tb\r", "https://a\\tb\\r"},
        {std::string("https://a\0b", 11), "https://a\\x00b"},
        {"https://a\x7f", "https://a\\x7f"},
        {"", ""},
        {"http://", "http://"},
        {"http:/example.com", "http:/example.com"},
        {" https://example.com", " https://example.com"},
        {"httpss://example.com", "httpss://example.com"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.logged);
        pt::log::clear();
        EXPECT_FALSE(pt::device::open_url(row.address));
        // Fatal on a mismatch, since the next lines index the first entry.
        ASSERT_EQ(pt::log::lines().size(), 1u);
        EXPECT_EQ(pt::log::lines()[0].level, pt::log::Level::error);
        EXPECT_EQ(pt::log::lines()[0].text, "Refused to open address: " + row.logged);
    }
    // None of them started the browser: after one accepted address it holds only that one.
    ASSERT_TRUE(pt::device::open_url("https://sentinel.test"));
    EXPECT_EQ(records(1), std::vector<std::string>{"1|https://sentinel.test"});
}

TEST_F(OpenUrlTest, AMissingBrowserIsReportedNotClaimedAsOpened) {
    expect_error("Could not start the browser");
    // Nothing creates this path in the fresh directory, so the start is bound to fail although the
    // address itself is acceptable.
    pt::engine::set_browser_command((dir_ / "no-such-browser").string());
    pt::log::clear();
    EXPECT_FALSE(pt::device::open_url("https://example.com"));
    ASSERT_EQ(pt::log::lines().size(), 1u);
    EXPECT_EQ(pt::log::lines()[0].level, pt::log::Level::error);
}

class Device : public pt::testing::EngineTest {};

TEST_F(Device, SystemMemoryIsTheMachinesUntilSet) {
    const int machine = pt::device::system_memory_mb();
    EXPECT_GT(machine, 0);
    pt::device::set_system_memory_mb(512);
    EXPECT_EQ(pt::device::system_memory_mb(), 512);
    pt::device::set_system_memory_mb(0);
    // Zero is a value like any other here, not a request for the machine's own figure; only the
    // reset brings that back.
    EXPECT_EQ(pt::device::system_memory_mb(), 0);
    pt::engine::reset_system_memory_mb();
    EXPECT_EQ(pt::device::system_memory_mb(), machine);
}

TEST_F(Device, ApplicationIdentifier) {
    EXPECT_EQ(pt::device::application_identifier(), "com.pawtown.dogtown");
}

}  // namespace
