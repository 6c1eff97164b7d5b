/*
 * Gives each test its own data folder by redirecting an environment variable, which is state of
 * the whole process, and puts the earlier value back when the test ends. A derived fixture that
 * overrides SetUp or TearDown has to call these too.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// Points XDG_DATA_HOME at a fresh folder for one test and removes it afterwards.
class TemporaryDataHome : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME")) previous = old;
        std::string pattern = (std::filesystem::temp_directory_path() / "store-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name only
        // after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        // A test may have taken away its own access to the folder, which would block the removal.
        std::filesystem::permissions(home, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(home, ignored);
        if (previous)
            ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    static std::vector<char> contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const std::filesystem::path& path, const std::vector<char>& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path home;
    // Empty when the variable was not set, which TearDown tells apart from set to an empty string.
    std::optional<std::string> previous;
};
